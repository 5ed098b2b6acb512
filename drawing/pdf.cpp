/*
 * Builds a PDF document in memory as one byte string: a cover, pages of report text and a vector
 * page made from the items of a Canvas. Each page is first written as a content stream. The page
 * numbers are appended once the page count is known, and the document writer then wraps the
 * streams in numbered objects, with the byte offsets a reader needs. Text is measured and written
 * through the same encoding step, so alignment is computed on the bytes shown. A page's opacity
 * list is filled while its stream is written, and the two must stay together because the stream
 * names the entries by index.
 */
#include "drawing/pdf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/canvas.hpp"
#include "drawing/parts.hpp"
#include "report/quantities.hpp"
#include "report/utf8.hpp"
#include "report/warning.hpp"

namespace truv {
namespace pdf_internal {
namespace {

// The WinAnsiEncoding byte of a code point, or '?'.
unsigned char win_ansi(std::uint32_t cp) {
  // WinAnsi agrees with Unicode in these two ranges. Between them it puts other characters at 0x80
  // to 0x9F, so code points there must not be passed through and end as '?'.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
  switch (cp) {
    case 0x2014: return 0x97;  // em dash
    case 0x2013: return 0x96;  // en dash
    case 0x2026: return 0x85;  // ellipsis
    // WinAnsi has no minus sign, so the ASCII hyphen stands in for it.
    case 0x2212: return '-';   // minus sign
    case 0x2022: return 0x95;  // bullet
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x20AC: return 0x80;
    default: return '?';
  }
}

// The text as WinAnsiEncoding bytes.
std::string encoded(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // Control characters become '?', so no raw line break or tab gets into a PDF string.
      out += c >= 0x20 ? static_cast<char>(c) : '?';
      ++i;
      continue;
    }
    // A length of 0 gives one '?' and a step of one byte, so the loop goes on past bad input. The
    // bytes after the lead byte are read below without a bounds check, which relies on this length
    // staying inside the text.
    const std::size_t len = utf8_length(s, i);
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    // The shift strips the length bits from the lead byte. For E2 80 94, len is 3 and the mask
    // 0x0F, leaving 2; two steps of six bits then give 0x2014, the em dash, written as 0x97.
    std::uint32_t cp = c & (0xFFu >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    out += static_cast<char>(win_ansi(cp));
    i += len;
  }
  return out;
}

double byte_em(unsigned char b, bool bold) {
  // The width tables begin at the space and count thousandths of an em, so 'A' (0x41) is entry 33.
  if (b >= 0x20 && b < 0x7F) {
    return (bold ? drawing::kHelveticaBoldWidth : drawing::kHelveticaWidth)[b - 0x20] / 1000.0;
  }
  switch (b) {
    case 0xB0: return 0.400;  // degree
    case 0xB2:
    case 0xB3: return 0.333;  // superscripts
    case 0xB7: return 0.278;  // middle dot
    case 0x96: return 0.556;
    case 0x85:
    case 0x97: return 1.000;
    default: return bold ? 0.722 : 0.667;  // the accented letters, about a capital
  }
}

}  // namespace

// Measures the encoded bytes, not the UTF-8 ones, so a character of several bytes counts once: an
// en dash is three bytes in UTF-8 but one here, 0.6 em in Courier. With mono set, bold makes no
// difference.
double advance_em(std::string_view utf8, bool bold, bool mono) {
  const std::string bytes = encoded(utf8);
  if (mono) return 0.6 * static_cast<double>(bytes.size());
  double em = 0.0;
  for (char b : bytes) em += byte_em(static_cast<unsigned char>(b), bold);
  return em;
}

// Parentheses and backslashes delimit or escape within a PDF string, so each gets a backslash.
// Without it a lone ')' would end the string early and the rest would be read as operators.
std::string literal(std::string_view utf8) {
  std::string out = "(";
  for (char ch : encoded(utf8)) {
    if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + ")";
}

}  // namespace pdf_internal

namespace {

using drawing::Anchor;
using drawing::Canvas;
using drawing::Item;
using pdf_internal::advance_em;
using pdf_internal::literal;

constexpr double kPt = 72.0 / 25.4;  // points per mm
// Page sizes in points: A4 upright is 210 x 297 mm and A3 landscape 420 x 297 mm, hence the equal
// heights.
constexpr double kA4W = 595.276, kA4H = 841.890;
constexpr double kA3W = 1190.551, kA3H = 841.890;

// Formats a number for a content stream or object. PDF has no notation for NaN or infinity, so
// these are written as 0 rather than making the stream unreadable.
std::string n(double v) {
  if (!std::isfinite(v)) v = 0.0;
  return drawing::fixed_text(std::round(v * 1000.0) / 1000.0, 3);
}

struct Rgb {
  double r = 0.0, g = 0.0, b = 0.0;
};

// Reads "#rgb" or "#rrggbb" into components from 0 to 1. Dividing a single digit by 15 equals
// doubling it: "#fa0" and "#ffaa00" both give 1, 0.667, 0. Text of another length, such as a
// colour name, gives black, and a character that is not a hex digit counts as 0.
Rgb colour(const std::string& hex) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
  };
  if (hex.size() == 4) {
    return {digit(hex[1]) / 15.0, digit(hex[2]) / 15.0, digit(hex[3]) / 15.0};
  }
  if (hex.size() == 7) {
    return {(digit(hex[1]) * 16 + digit(hex[2])) / 255.0, (digit(hex[3]) * 16 + digit(hex[4])) / 255.0,
            (digit(hex[5]) * 16 + digit(hex[6])) / 255.0};
  }
  return {};
}

// How a class of the sheet's style sheet paints, read from that style
// sheet itself so that the PDF page shows what the SVG shows.
struct Paint {
  bool fill = true;  // SVG's default: filled in black, not stroked
  Rgb fill_rgb;
  bool stroke = false;
  Rgb stroke_rgb;
  double width = 1.0;
  // Empty for a solid line.
  std::string dash;  // the PDF dash array, "[1.6 0.9]"
  double fill_opacity = 1.0;
};

// Parses the style sheet on the first call and keeps the table for the life of the program. When a
// name has several rules the last one replaces the earlier ones whole, so a class needs its paint
// in a single rule.
const std::map<std::string, Paint>& paints() {
  static const std::map<std::string, Paint> table = [] {
    std::map<std::string, Paint> out;
    // The regex iterators keep positions inside the string they search, so css, and body below,
    // must be named strings that outlive their loops.
    const std::string css = drawing::kStyle;
    // Matches a single name of letters and digits directly before the brace; a rule with a
    // selector list or a nested selector is passed over.
    static const std::regex kRule("(?:^|\\n)\\.?([A-Za-z0-9]+)\\{([^}]*)\\}");
    // The value is everything up to the next semicolon. A space after the colon would become part
    // of it, and then neither "none" nor a hex colour would be recognised.
    static const std::regex kDecl("([a-z-]+):([^;]+)");
    for (auto it = std::sregex_iterator(css.begin(), css.end(), kRule); it != std::sregex_iterator();
         ++it) {
      Paint p;
      const std::string body = (*it)[2];
      for (auto d = std::sregex_iterator(body.begin(), body.end(), kDecl); d != std::sregex_iterator();
           ++d) {
        const std::string key = (*d)[1], value = (*d)[2];
        if (key == "fill") {
          p.fill = value != "none";
          if (p.fill) p.fill_rgb = colour(value);
        } else if (key == "stroke") {
          p.stroke = value != "none";
          if (p.stroke) p.stroke_rgb = colour(value);
        } else if (key == "stroke-width") {
          // std::stod reads the leading number and ignores a unit after it, but throws if there is
          // no number at the start.
          p.width = std::stod(value);
        } else if (key == "stroke-dasharray") {
          // The value is copied as it stands, and PDF separates array entries by spaces, so the
          // style sheet has to write "1.6 0.9" without a comma.
          p.dash = "[" + value + "]";
        } else if (key == "fill-opacity") {
          p.fill_opacity = std::stod(value);
        }
      }
      out[(*it)[1]] = p;
    }
    return out;
  }();
  return table;
}

// Looks up the whole class string. A class without a rule gets the default Paint, filled black and
// not stroked.
Paint paint_of(const std::string& cls) {
  const auto it = paints().find(cls);
  return it == paints().end() ? Paint{} : it->second;
}

// The opacity states a page uses, named /G0, /G1, ...
struct PageResources {
  // The position in this list is the number in the state's name, and document() writes the states
  // by the same index, so entries may only be appended. Opacities 0.5, 0.2, 0.5 give /G0, /G1,
  // /G0.
  std::vector<double> opacities;
  std::string state_for(double opacity) {
    auto it = std::find(opacities.begin(), opacities.end(), opacity);
    if (it == opacities.end()) {
      opacities.push_back(opacity);
      // push_back may move the elements, so the iterator is taken anew.
      it = opacities.end() - 1;
    }
    return "/G" + std::to_string(it - opacities.begin());
  }
};

// The operator "rg" sets the fill colour and "RG" the stroke colour.
std::string rgb_op(const Rgb& c, const char* op) {
  return n(c.r) + " " + n(c.g) + " " + n(c.b) + " " + op + "\n";
}

// Text set at (x, y) in page units whose y runs down the page (the
// drawing's, or the cover's after its own flip).
std::string text_op(double x, double y, std::string_view txt, const char* font, double size,
                    bool bold, bool mono, Anchor anchor, const Rgb& fill) {
  // PDF text has no anchor, so the start is worked out from the width. Text 2 em wide at size 3
  // measures 6: ended at x = 50 it starts at 44, centred there at 47.
  const double w = advance_em(txt, bold, mono) * size;
  const double from = anchor == Anchor::kStart ? x : anchor == Anchor::kEnd ? x - w : x - w / 2.0;
  // The -1 in the text matrix turns the glyphs upright again, since the page's y axis is already
  // flipped; without it they would be mirrored top to bottom.
  return rgb_op(fill, "rg") + "BT " + font + " " + n(size) + " Tf 1 0 0 -1 " + n(from) + " " + n(y) +
         " Tm " + literal(txt) + " Tj ET\n";
}

// The names must match the font resources in document(): F1 Helvetica, F2 Helvetica-Bold, F3
// Courier. Mono wins over bold.
const char* font_of(const drawing::Face& f) { return f.mono ? "/F3" : f.bold ? "/F2" : "/F1"; }

// The drawing's items as a PDF content stream, in millimetres with y down.
std::string sheet_content(const Canvas& cv, PageResources& res) {
  // The matrix scales millimetres to points and flips y about the page height, so (0, 0) lands at
  // the top left corner and (100, 50) at about (283.5, 700.1).
  std::string out = "q " + n(kPt) + " 0 0 " + n(-kPt) + " 0 " + n(kA3H) + " cm\n";
  for (const Item& it : cv.items()) {
    if (it.kind == Item::Kind::kOpen || it.kind == Item::Kind::kClose) continue;
    // Text takes only the fill colour from its class; stroke and opacity are not used for it.
    if (it.kind == Item::Kind::kText) {
      const drawing::Face f = drawing::face_of(it.cls);
      out += text_op(it.pts[0].x, it.pts[0].y, it.text, font_of(f), f.size, f.bold, f.mono,
                     it.anchor, paint_of(it.cls).fill_rgb);
      continue;
    }
    const Paint p = paint_of(it.cls);
    if (!p.fill && !p.stroke) continue;
    std::string path;
    bool closed = true;
    switch (it.kind) {
      case Item::Kind::kLine:
        path = n(it.pts[0].x) + " " + n(it.pts[0].y) + " m " + n(it.pts[1].x) + " " +
               n(it.pts[1].y) + " l\n";
        closed = false;
        break;
      case Item::Kind::kRect:
        // The second point of a rectangle holds its width and height, which is what "re" expects,
        // and that of a circle holds the radius in x.
        path = n(it.pts[0].x) + " " + n(it.pts[0].y) + " " + n(it.pts[1].x) + " " + n(it.pts[1].y) +
               " re\n";
        break;
      case Item::Kind::kCircle: {
        // Four cubic arcs.
        const double cx = it.pts[0].x, cy = it.pts[0].y, r = it.pts[1].x, k = 0.5523 * r;
        // 0.5523 is the usual handle length, as a fraction of the radius, for a cubic curve that
        // follows a quarter circle; a radius of 10 puts the handles 5.523 from the arc's ends.
        path = n(cx + r) + " " + n(cy) + " m " + n(cx + r) + " " + n(cy + k) + " " + n(cx + k) + " " +
               n(cy + r) + " " + n(cx) + " " + n(cy + r) + " c " + n(cx - k) + " " + n(cy + r) + " " +
               n(cx - r) + " " + n(cy + k) + " " + n(cx - r) + " " + n(cy) + " c " + n(cx - r) + " " +
               n(cy - k) + " " + n(cx - k) + " " + n(cy - r) + " " + n(cx) + " " + n(cy - r) + " c " +
               n(cx + k) + " " + n(cy - r) + " " + n(cx + r) + " " + n(cy - k) + " " + n(cx + r) +
               " " + n(cy) + " c h\n";
        break;
      }
      case Item::Kind::kPoly:
        for (std::size_t i = 0; i < it.pts.size(); ++i) {
          path += n(it.pts[i].x) + " " + n(it.pts[i].y) + (i ? " l\n" : " m\n");
        }
        closed = it.closed;
        if (closed) path += "h\n";
        break;
      default:
        break;
    }
    // Each shape is drawn between q and Q because opacity and dash are set only when needed and
    // never reset; otherwise they would carry over to the shapes after it.
    out += "q\n";
    if (p.fill) {
      out += rgb_op(p.fill_rgb, "rg");
      if (p.fill_opacity < 1.0) out += res.state_for(p.fill_opacity) + " gs\n";
    }
    if (p.stroke) {
      out += rgb_op(p.stroke_rgb, "RG") + n(p.width) + " w\n";
      if (!p.dash.empty()) out += p.dash + " 0 d\n";
    }
    // A line is never filled; an open polyline is filled as if closed, as
    // SVG does.
    const bool fill = p.fill && it.kind != Item::Kind::kLine;
    // Lower-case "b" and "s" close the path before stroking, "B" and "S" leave it open, and "f"
    // fills without a stroke. A closed polygon with fill and stroke ends in "b", an open unfilled
    // one in "S".
    out += path + (fill && p.stroke ? (closed ? "b" : "B") : fill ? "f" : closed ? "s" : "S") + "\nQ\n";
  }
  return out + "Q\n";
}

// A page of the book: its size in points and its content.
struct Page {
  double w, h;
  std::string content;
  PageResources res;
};

// Text on a page in points from its top-left corner.
std::string page_text(double x, double y_from_top, double page_h, std::string_view txt,
                      const char* font, double size, Anchor anchor = Anchor::kStart) {
  // Width depends on the font, which is known here only by its resource name, so these names must
  // follow font_of. The y is turned over for PDF's upward axis: 140 from the top of an A4 page is
  // 701.89.
  const bool mono = std::string_view(font) == "/F3";
  const bool bold = std::string_view(font) == "/F2";
  const double w = advance_em(txt, bold, mono) * size;
  const double from = anchor == Anchor::kStart ? x : anchor == Anchor::kEnd ? x - w : x - w / 2.0;
  return "BT " + std::string(font) + " " + n(size) + " Tf " + n(from) + " " + n(page_h - y_from_top) +
         " Td " + literal(txt) + " Tj ET\n";
}

std::string outcome_text(const Calculation& r) {
  const Outcome o = result_outcome(r);
  switch (o) {
    case Outcome::kOk: return drawing::kComplete;
    case Outcome::kNonFinite: return drawing::kCompleteNotFinite;
    default: return std::string(outcome_word(o)) + ": " + std::string(outcome_info(o).reason);
  }
}

// Takes the number of report pages because the contents list names page numbers before those pages
// are built.
Page cover_page(const Calculation& r, const RunInfo& run, int report_pages) {
  Page p{kA4W, kA4H, "0 0 0 rg\n", {}};
  const double x = 70.0, h = kA4H;
  std::string& c = p.content;
  // The frame of the title block.
  c += "0.8 w 56 411.89 483.3 320 re S\n0.4 w 56 663.89 m 539.3 663.89 l S\n";
  c += page_text(x, 140.0, h, "CALCULATION BOOK", "/F2", 20.0);
  c += page_text(x, 166.0, h, "Skew box culvert with wing walls \xE2\x80\x94 calculated earth pressures",
                 "/F1", 12.0);
  c += page_text(x, 196.0, h, drawing::shown_title(r), "/F3", 11.0);
  double y = 230.0;
  // Each call moves y down by 17, so the order of calls is the order on the page. Four rows from
  // 230 leave y at 298.
  auto row = [&](const std::string& key, const std::string& value) {
    c += page_text(x, y, h, key, "/F2", 10.0);
    c += page_text(x + 110.0, y, h, value, "/F1", 10.0);
    y += 17.0;
  };
  row("program", drawing::program_text(run));
  row("deck", run.source.empty() ? "not named" : run.source);
  row("outcome", outcome_text(r));
  row("date", run.date.empty() ? "not recorded (SOURCE_DATE_EPOCH not set)" : run.date);
  y += 6.0;
  c += page_text(x, y, h, "constants used", "/F2", 10.0);
  c += page_text(x + 270.0, y, h, "built-in", "/F2", 10.0);
  y += 16.0;
  // The first constant stands at 320 and each takes 15. The frame ends 430 from the top, so eight
  // fit inside it, the last at 425.
  for (const RunInfo::Constant& k : run.constants) {
    const std::string unit(k.unit);
    c += page_text(x + 10.0, y, h, std::string(k.name), "/F1", 10.0);
    c += page_text(x + 110.0, y, h, drawing::value_text(k.value, 3) + " " + unit, "/F1", 10.0);
    c += page_text(x + 270.0, y, h, drawing::value_text(k.built_in, 3) + " " + unit, "/F1", 10.0);
    if (k.changed()) c += page_text(x + 370.0, y, h, "changed", "/F2", 10.0);
    y += 15.0;
  }
  if (run.constants.empty()) {
    c += page_text(x + 10.0, y, h, "not recorded", "/F1", 10.0);
    y += 15.0;
  }
  // A fixed position below the frame, whatever the number of constants above.
  y = 460.0;
  c += page_text(x, y, h, "contents", "/F2", 10.0);
  // The cover is page 1, so three report pages are pages 2 to 4 and the sheet is page 5.
  const std::string report_range =
      report_pages == 1 ? "page 2" : "pages 2\xE2\x80\x93" + std::to_string(1 + report_pages);
  c += page_text(x + 110.0, y, h, report_range + ": results report, as printed", "/F1", 10.0);
  c += page_text(x + 110.0, y + 15.0, h,
                 "page " + std::to_string(2 + report_pages) + ": drawing sheet (A3 landscape)", "/F1",
                 10.0);
  c += page_text(x, 700.0, h, "calculated by", "/F1", 10.0);
  c += page_text(x + 250.0, 700.0, h, "checked by", "/F1", 10.0);
  c += "0.4 w " + n(x + 70.0) + " " + n(h - 702.0) + " m " + n(x + 230.0) + " " + n(h - 702.0) +
       " l S " + n(x + 310.0) + " " + n(h - 702.0) + " m " + n(x + 460.0) + " " + n(h - 702.0) +
       " l S\n";
  return p;
}

// The report's pages as the printer gives them: split at each page eject,
// line ends and carriage returns taken out.
std::vector<std::vector<std::string>> report_pages(std::string_view text) {
  // Starts with one page, so empty text gives a single page without lines, which calculation_book
  // tests for. A page eject at the very end opens an empty page that is dropped again below; empty
  // pages between others are kept.
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  auto end_line = [&]() {
    pages.back().push_back(line);
    line.clear();
  };
  for (char ch : text) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      end_line();
    } else if (ch == '\f') {
      // Text standing before the eject without a line end is kept as the last line of its page.
      if (!line.empty()) end_line();
      pages.emplace_back();
    } else {
      line += ch;
    }
  }
  if (!line.empty()) end_line();
  while (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

Page report_page(const std::vector<std::string>& lines) {
  Page p{kA4W, kA4H, "0 0 0 rg\n", {}};
  // Starting at 1 keeps the division below from dividing by zero on a page of empty lines. Lengths
  // are in bytes, so text beyond ASCII can only make the type smaller than needed. With 66 lines,
  // 80 columns would allow 10.7 pt and are held to 9.5, while 132 columns give about 6.5.
  std::size_t widest = 1;
  for (const std::string& l : lines) widest = std::max(widest, l.size());
  // Courier at the size that fits the widest line and every line, at most
  // 9.5 pt.
  const double size = std::min({9.5, (kA4W - 80.0) / (0.6 * static_cast<double>(widest)),
                                (kA4H - 110.0) / (1.15 * static_cast<double>(std::max<std::size_t>(lines.size(), 1)))});
  double y = 50.0 + size;
  for (const std::string& l : lines) {
    // An empty line writes nothing but still moves y, which keeps the report's spacing.
    if (!l.empty()) p.content += page_text(40.0, y, kA4H, l, "/F3", size);
    y += size * 1.15;
  }
  return p;
}

// Must run after the last page is added, since the total goes on each one. The text is appended to
// the finished stream; the sheet's stream has ended its flip with Q by then, so points from the
// bottom left apply there too.
void number_pages(std::vector<Page>& pages) {
  const std::string total = std::to_string(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    Page& p = pages[i];
    // Below the frame of the drawing sheet, in the margin of a report page.
    const double baseline = p.w > p.h ? 4.5 : 12.0;
    p.content += "0 0 0 rg\n" + page_text(p.w - 28.0, p.h - baseline, p.h,
                                          "page " + std::to_string(i + 1) + " of " + total, "/F1",
                                          8.0, Anchor::kEnd);
  }
}

std::string document(const std::vector<Page>& pages, const std::string& title) {
  // The four bytes above 0x7F in a comment are the customary mark that the file holds binary data.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  // Numbers objects by order of call and notes the byte offset where each begins, before writing
  // it. The references below are fixed numbers, so adding or moving a call means changing them
  // too.
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // 1 catalog, 2 pages, 3-5 fonts, 6 info, then a page and its content for
  // each page.
  const int first = 7;
  // Page i is object 7 + 2i and its content 8 + 2i, so the third page is object 11 with its
  // content in 12.
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    kids += std::to_string(first + 2 * static_cast<int>(i)) + " 0 R ";
  }
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (const char* base : {"Helvetica", "Helvetica-Bold", "Courier"}) {
    object(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base +
           " /Encoding /WinAnsiEncoding >>");
  }
  object("<< /Title " + pdf_internal::literal(title) + " /Producer (truv) >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& p = pages[i];
    std::string states;
    for (std::size_t k = 0; k < p.res.opacities.size(); ++k) {
      // /ca is the opacity for fills; strokes stay opaque.
      states += "/G" + std::to_string(k) + " << /Type /ExtGState /ca " + n(p.res.opacities[k]) + " >> ";
    }
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n(p.w) + " " + n(p.h) +
           "] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >>" +
           (states.empty() ? "" : " /ExtGState << " + states + ">>") + " >> /Contents " +
           std::to_string(first + 2 * static_cast<int>(i) + 1) + " 0 R >>");
    // The length counts the content's bytes alone, without the line break before "endstream".
    object("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content +
           "\nendstream");
  }
  const std::size_t xref = out.size();
  // The table has one entry more than there are objects: entry 0 is the head of the free list.
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    std::string num = std::to_string(o);
    // Every entry must be exactly 20 bytes, as readers jump to it by number; hence the padding to
    // ten digits and the space before the line end. The first object, after 15 bytes of header,
    // gives "0000000015 00000 n".
    out += std::string(10 - num.size(), '0') + num + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

std::string calculation_book(const Calculation& result, std::string_view report_text,
                             const RunInfo& run) {
  std::vector<std::vector<std::string>> text = report_pages(report_text);
  if (text.size() == 1 && text[0].empty()) {
    // A refused deck has no report; its page says why.
    text[0] = {"No results report: the deck is refused.", "", stop_reason(result) + "."};
  }
  std::vector<Page> pages;
  pages.push_back(cover_page(result, run, static_cast<int>(text.size())));
  for (const auto& lines : text) pages.push_back(report_page(lines));
  Canvas cv;
  drawing::draw_sheet(cv, result, run);
  Page sheet{kA3W, kA3H, {}, {}};
  // Writing the content also fills sheet.res with the opacities it names, so both have to go into
  // the same Page.
  sheet.content = sheet_content(cv, sheet.res);
  pages.push_back(std::move(sheet));
  number_pages(pages);
  return document(pages, "Calculation book: " + drawing::shown_title(result));
}

}  // namespace truv
