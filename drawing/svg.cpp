/*
 * Turns one Calculation into a complete SVG sheet and returns it as a string. Both culvert_svg
 * forms end in draw_sheet, which writes the prolog, the frame, the title block and then the panels
 * to a single Canvas. That Canvas is the state the drawing functions share: they append to it, so
 * call order is document order and later shapes paint over earlier ones. The outcome picks the
 * layout: kOk gets the plan and pressure panels, while a stopped run gets its main data and a
 * notice. The seven points from section_points feed both pressure panels and the check for
 * non-finite figures.
 */
#include "drawing/svg.hpp"

#include "report/run_info.hpp"
#include "report/warning.hpp"

#include <array>
#include <string>
#include <vector>

#include "drawing/canvas.hpp"
#include "drawing/parts.hpp"

namespace truv {
namespace drawing {

// Unwraps the nine entries with val(), so that the drawing code handles plain doubles.
std::array<double, 9> table(const COMC::Table& t) {
  std::array<double, 9> out{};
  for (int i = 0; i < 9; ++i) out[i] = val(t[i]);
  return out;
}

// The values fill SectionPoint by position, so their order has to follow its fields. On each side
// the points run from the outer end down to x = 0. With LA = 10, LB = 8 and LB11 = 3, side A gets
// x = 10, 7, 5, 0 and side B gets 8, 5, 0, so A11 and B11 share the same x.
std::vector<SectionPoint> section_points(const Design& d) {
  const COMC& c = d.comc;
  const double LA = val(d.com3.LA);
  const double LB = val(d.com3.LB);
  const double LB11 = val(d.com3.LB11);
  return {
      {"A0", false, LA, val(c.D0A), val(c.PV0A), val(c.QA0), val(c.KEA0), "PV0A", "QA0", "KEA0",
       "A0PY", table(c.A0PY)},
      {"A01", false, LA - LB11, val(c.D01A), val(c.PV01A), val(c.QA01), val(c.KEA01), "PV01A",
       "QA01", "KEA01", "A01PY", table(c.A01PY)},
      {"A11", false, LB - LB11, val(c.D11A), val(c.PV11A), val(c.QA11), val(c.KEA11), "PV11A",
       "QA11", "KEA11", "A11PY", table(c.A11PY)},
      {"A1", false, 0.0, val(c.D1A), val(c.PV1A), val(c.QA1), val(c.KEA1), "PV1A", "QA1", "KEA1",
       "A1PY", table(c.A1PY)},
      {"B0", true, LB, val(c.D0B), val(c.PV0B), val(c.QB0), val(c.KEB0), "PV0B", "QB0", "KEB0",
       "B0PY", table(c.B0PY)},
      {"B11", true, LB - LB11, val(c.D11B), val(c.PV11B), val(c.QB11), val(c.KEB11), "PV11B",
       "QB11", "KEB11", "B11PY", table(c.B11PY)},
      {"B1", true, 0.0, val(c.D1B), val(c.PV1B), val(c.QB1), val(c.KEB1), "PV1B", "QB1", "KEB1",
       "B1PY", table(c.B1PY)},
  };
}


// Gives the title block something to print when the title text is empty.
std::string shown_title(const Calculation& r) {
  const std::string title = title_text(r.title);
  return title.empty() ? "(untitled deck)" : title;
}

// Leaves out the separating blank as well when no version is known.
std::string program_text(const RunInfo& run) {
  return run.version.empty() ? "truv" : "truv " + run.version;
}

namespace {

// ---------------------------------------------------------------- title block

// `text` cut to `width` on the page, with an ellipsis where it was cut:
// at its start for a file name (whose end names it), else at its end.
std::string fitted(std::string text, const char* cls, double width, bool keep_end) {
  const std::string dots = "\xE2\x80\xA6";
  // Text that fits comes back unchanged; the ellipsis counts towards the width only once something
  // has to be cut.
  if (text_width(text, cls) <= width) return text;
  // The width is measured again with the ellipsis after each removed character. If nothing fits,
  // even at zero or negative width, text runs empty and the ellipsis alone is returned.
  while (!text.empty() && text_width(keep_end ? dots + text : text + dots, cls) > width) {
    // Whole UTF-8 characters only.
    if (keep_end) {
      // The first byte always goes, followed by any continuation bytes (10xxxxxx) belonging to it,
      // so no half character is left at the new start.
      std::size_t n = 1;
      while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) ++n;
      text.erase(0, n);
    } else {
      // Steps back from the last byte to the lead byte of its character. For a text ending in the
      // bytes C2 B2, n moves from B2 to C2 and both are erased.
      std::size_t n = text.size() - 1;
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
      text.erase(n);
    }
  }
  return keep_end ? dots + text : text + dots;
}

// Left texts start at x = 9 and right texts end at x = 411; the run details go between them only
// if there is room. The caller decides any_non_finite, since a stopped run must not be judged by
// its figures.
void draw_title_block(Canvas& cv, const Calculation& r, bool any_non_finite, const RunInfo& run) {
  const std::string title = shown_title(r);

  cv.open("title-block");
  const char* heading = "SKEW BOX CULVERT WITH WING WALLS \xE2\x80\x94 CALCULATED EARTH PRESSURES";
  const char* units = "units: m, kN, kN/m\xC2\xB2, degrees \xC2\xB7 x from the inner end, y from side A";
  cv.text(9.0, 10.0, heading, "t2b");
  cv.text_with_blanks(9.0, 16.6, title, "t1");
  cv.text(411.0, 10.0, units, "t2", Anchor::kEnd);
  std::string status = kComplete;
  const char* status_cls = "t2";
  bool outside = false;
  for (const DomainWarning& w : r.warnings) outside |= w.outside_domain;
  // Only one status is shown, so the tests run from the gravest to the mildest: no results,
  // unusable figures, figures outside the method's conditions, then any other warning. Moving the
  // last test up would hide the more serious ones.
  if (r.outcome == Outcome::kSkewStop) {
    status = "calculation stopped at the skew check";
    status_cls = "warn";
  } else if (r.outcome == Outcome::kRefused) {
    status = "deck refused: the calculation would not end";
    status_cls = "warn";
  } else if (any_non_finite) {
    status = kCompleteNotFinite;
    status_cls = "warn";
  } else if (outside) {
    // The figures are there, but they are not those of the culvert given.
    status = "deck outside the method's conditions \xE2\x80\x94 see the warnings";
    status_cls = "warn";
  } else if (!r.warnings.empty()) {
    status = std::string(kComplete) + " \xE2\x80\x94 see the warning on the deck";
    status_cls = "warn";
  }
  cv.text(411.0, 16.6, status, status_cls, Anchor::kEnd);

  // The run: program, deck, constants, date and sheet, in the room between.
  const double from =
      9.0 + std::max(text_width(heading, "t2b"), text_width(title, "t1")) + 8.0;
  // The wider of the two texts on each side sets the limit, with 8 mm kept clear, so both lines of
  // run details can share the same bounds.
  const double to =
      411.0 - std::max(text_width(units, "t2"), text_width(status, status_cls)) - 8.0;
  if (to - from > 20.0) {
    const std::string program = program_text(run);
    const std::string sheet = " \xC2\xB7 sheet 1/1";
    const std::string deck = run.source.empty() ? std::string() : " \xC2\xB7 deck ";
    // What is left for the file name once the program, the separator and the sheet number have
    // their place. It can be negative, hence the clamp to zero below.
    const double room = to - from - text_width(program + deck + sheet, "t2");
    std::string line1 = program;
    // A long file name loses its start here, which keeps the sheet number on the line.
    if (!run.source.empty()) line1 += deck + fitted(run.source, "t2", std::max(room, 0.0), true);
    line1 += sheet;
    const std::string date = run.date.empty() ? std::string() : " \xC2\xB7 " + run.date;
    // The date's width is set aside first, so a long list of constants is shortened and the date
    // stays whole.
    const std::string line2 =
        fitted("constants: " + constants_text(run), "t2", to - from - text_width(date, "t2"),
               false) +
        date;
    // The second fitting matters when the program and sheet texts alone are too wide, as
    // shortening the file name cannot help then.
    cv.text(from, 10.0, fitted(line1, "t2", to - from, false), "t2");
    cv.text(from, 16.6, line2, "t2");
  }
  cv.close();
}

// ---------------------------------------------------------------- main data

struct Entry {
  const char* name;
  double value;
  int decimals;
  const char* unit;
};

// Draws names from x, values right-aligned at x + 44 and units from x + 45.5. Rows are 3.95 mm
// apart, so the 17 rows of the longest column end 67.6 mm below the heading.
void draw_data_column(Canvas& cv, double x, double y, const char* heading,
                      const std::vector<Entry>& entries) {
  cv.text(x, y, heading, "t2b");
  double yy = y + 4.4;
  for (const Entry& e : entries) {
    cv.text(x, yy, e.name, "t2");
    const std::string v = value_text(e.value, e.decimals);
    // A non-finite value is marked in its own row, independently of the status in the title block.
    cv.text(x + 44.0, yy, v, finite(e.value) ? "t2" : "warn", Anchor::kEnd);
    cv.text(x + 45.5, yy, e.unit, "t2");
    yy += 3.95;
  }
}

// The input and geometry columns are drawn for every outcome, the results column only for kOk. At
// the 85 mm height the callers pass, a column has room for 18 rows; a 19th would fall below the
// panel.
void draw_main_data(Canvas& cv, const Calculation& r, Box area) {
  const Design& d = r.d;
  cv.open("main-data");
  cv.text(area.x + 4.0, area.y + 5.5, "MAIN DATA", "t3");
  const double y0 = area.y + 11.0;
  // A panel 215 mm wide gives columns of 69 mm, which have to hold the 45.5 mm up to the unit and
  // the unit itself.
  const double colw = (area.w - 8.0) / 3.0;
  std::vector<Entry> input = {
      {"B", val(d.com2.B), 3, "m"},
      {"H", val(d.com2.H), 3, "m"},
      {"L", val(d.com2.L), 3, "m"},
      {"T1", val(d.com2.T1), 3, "m"},
      {"T2", val(d.com2.T2), 3, "m"},
      {"T3", val(d.com2.T3), 3, "m"},
      {"D", val(d.com2.D), 3, "m"},
      {"SITA", val(d.com1.SITA), 2, "\xC2\xB0"},
      {"WSITA", val(d.com1.WSITA), 2, "\xC2\xB0"},
      {"LW", val(d.com3.LW), 3, "m"},
      {"BETA0", val(r.BETA0), 4, "-"},
      {"BETA", val(r.BETA), 4, "-"},
      {"PL", val(d.comb.PL), 2, "kN"},
      {"PHL", val(d.comb.PHL), 2, "kN/m\xC2\xB2"},
      {"NN", val(d.comb.NN), 3, "-"},
      {"NNW", val(d.comb.NNW), 3, "-"},
      {"MN", val(d.comb.MN), 3, "-"},
  };
  std::vector<Entry> geometry = {
      {"B0", val(d.com2.B0), 3, "m"}, {"H0", val(d.com2.H0), 3, "m"},
      {"LA", val(d.com3.LA), 3, "m"}, {"LB", val(d.com3.LB), 3, "m"},
      {"NX", val(d.com1.NX), 4, "m"}, {"NY", val(d.com1.NY), 4, "m"},
  };
  std::vector<Entry> results;
  // A stopped run has no values beyond the first geometry entries, so the rest are added only
  // after a full calculation.
  if (r.outcome == Outcome::kOk) {
    const std::vector<Entry> more = {
        {"LA1", val(d.com3.LA1), 3, "m"},          {"LA2", val(d.com3.LA2), 3, "m"},
        {"LB1", val(d.com3.LB1), 3, "m"},          {"LB11", val(d.com3.LB11), 3, "m"},
        {"AP", val(d.com5.AP), 3, "m\xC2\xB2"},    {"ALFA", val(d.com9.ALFA), 4, "-"},
        {"ALFB", val(d.com9.ALFB), 4, "-"},        {"GS", val(d.comb.GS), 2, "kN/m\xC2\xB3"},
        {"GC", val(d.comb.GC), 2, "kN/m\xC2\xB3"}, {"K0", val(d.comb.K0), 3, "-"},
        {"PHAI", val(d.comb.PHAI), 2, "\xC2\xB0"},
    };
    geometry.insert(geometry.end(), more.begin(), more.end());
    results = {
        {"PV", val(d.com8.PV), 2, "kN"},     {"PVI", val(d.com8.PVI), 2, "kN"},
        {"PD", val(d.com8.PD), 2, "kN"},     {"PWAX", val(d.com8.PWAX), 2, "kN"},
        {"PWAY", val(d.com8.PWAY), 2, "kN"}, {"PWBX", val(d.com8.PWBX), 2, "kN"},
        {"PWBY", val(d.com8.PWBY), 2, "kN"}, {"MW", val(d.com8.MW), 2, "kN\xC2\xB7m"},
        {"DX", val(d.com0.DX), 4, "-"},      {"DY", val(d.com0.DY), 4, "-"},
        {"DZ", val(d.com0.DZ), 4, "-"},      {"SI", val(d.com0.SI), 4, "-"},
        {"SZ", val(d.com0.SZ), 4, "-"},      {"RSH", val(d.comd.RSH), 2, "kN"},
        {"EQIVM", val(r.EQIVM), 2, "kN/m"},  {"ALF", val(d.com9.ALF), 4, "-"},
    };
  }
  draw_data_column(cv, area.x + 4.0, y0, "input deck", input);
  draw_data_column(cv, area.x + 4.0 + colw, y0, "geometry, constants", geometry);
  // Skips the heading too, and so leaves the right third of the panel free for the warnings of a
  // stopped run.
  if (!results.empty()) {
    draw_data_column(cv, area.x + 4.0 + 2.0 * colw, y0, "results", results);
  }
  cv.close();
}

// ---------------------------------------------------------------- skew stop

void draw_skew_stop(Canvas& cv, const Calculation& r, Box area) {
  const Design& d = r.d;
  cv.open("skew-stop");
  const double cx = area.x + area.w / 2.0;
  const double cy = area.y + area.h / 2.0;
  cv.text(cx, cy - 8.0, "NO DRAWING POSSIBLE", "bigwarn", Anchor::kMiddle);
  if (r.outcome == Outcome::kRefused) {
    // The reason in two lines: the cause, and what it would do.
    const std::string why = stop_reason(r);
    // A reason "X, so Y" becomes "X," on the first line and "so Y." on the second; cut + 2 skips
    // the comma and the blank.
    const std::size_t cut = why.find(", so ");
    cv.text(cx, cy, "The deck is refused: " + why.substr(0, cut) + ",", "t2", Anchor::kMiddle);
    if (cut != std::string::npos) cv.text(cx, cy + 4.5, why.substr(cut + 2) + ".", "t2", Anchor::kMiddle);
    cv.close();
    return;
  }
  cv.text(cx, cy, "The skew angle is too small for the culvert length:", "t2", Anchor::kMiddle);
  cv.text(cx, cy + 4.5,
          "the short side wall LB = " + value_text(val(d.com3.LB), 3) +
              " m is shorter than half the length, L/2 = " + value_text(val(d.com2.L) / 2.0, 3) +
              " m (SITA = " + value_text(val(d.com1.SITA), 2) + "\xC2\xB0).",
          "t2", Anchor::kMiddle);
  cv.text(cx, cy + 9.0, "The calculation stopped after the geometry; no results exist.", "t2",
          Anchor::kMiddle);
  cv.close();
}

// Looks at the figures of all section points, then at scalars listed by hand. A new scalar has to
// be added to that list before it can change the status in the title block.
bool any_non_finite(const Calculation& r, const std::vector<SectionPoint>& points) {
  const Design& d = r.d;
  for (const SectionPoint& p : points) {
    for (double v : {p.x, p.cover, p.pv, p.q, p.ke}) {
      if (!finite(v)) return true;
    }
    for (double v : p.py) {
      if (!finite(v)) return true;
    }
  }
  for (double v : {val(d.com3.LA), val(d.com3.LB), val(d.com2.B0), val(d.com2.H0), val(d.com3.LA1),
                   val(d.com3.LW), val(d.com0.DX), val(d.com0.DY), val(d.com0.DZ), val(d.com0.SI),
                   val(d.com0.SZ), val(d.comd.RSH), val(r.EQIVM)}) {
    if (!finite(v)) return true;
  }
  return false;
}

}  // namespace

}  // namespace drawing

using drawing::Anchor;
using drawing::kStyle;
using drawing::Canvas;
using drawing::SectionPoint;
using drawing::xml_text;
using drawing::any_non_finite;
using drawing::section_points;
using drawing::draw_title_block;
using drawing::draw_main_data;
using drawing::draw_skew_stop;
using drawing::draw_plan;
using drawing::draw_vertical;
using drawing::draw_horizontal_pressure;
using drawing::kPageH;
using drawing::kPageW;

// For callers without run details: the constants come from the result itself, so they are those
// stored with this calculation, and the two-argument form does the drawing.
std::string culvert_svg(const Calculation& result) {
  const COMB& b = result.d.comb;
  Constants used;
  used.GS = b.GS.f();
  used.GC = b.GC.f();
  used.K0 = b.K0.f();
  used.PHAI = b.PHAI.f();
  used.HW1 = b.HW1.f();
  used.HW2 = b.HW2.f();
  return culvert_svg(result, make_run_info("", "", used, nullptr));
}

namespace drawing {

// ---------------------------------------------------------------- warnings

// The lines of the warnings, each reason broken at blanks to `width` (mm)
// after a bullet; at most `most` lines, the last of them then saying how
// many warnings are left out.
std::vector<std::string> warning_lines(const std::vector<DomainWarning>& warnings, double width,
                                       std::size_t most) {
  const std::string bullet = "\xE2\x80\xA2 ";
  std::vector<std::string> lines;
  std::size_t shown = 0;
  for (const DomainWarning& w : warnings) {
    std::vector<std::string> own;
    std::string line = bullet;
    // The bullet already ends in a blank, so the first word is joined without another one.
    bool fresh = true;  // nothing but the bullet on the line yet
    std::size_t at = 0;
    while (at < w.reason.size()) {
      std::size_t end = w.reason.find(' ', at);
      if (end == std::string::npos) end = w.reason.size();
      const std::string word = w.reason.substr(at, end - at);
      const std::string longer = fresh ? line + word : line + " " + word;
      fresh = false;
      // The size test keeps a bullet from standing alone on a line when the very first word is too
      // wide.
      if (line.size() > bullet.size() && text_width(longer, "warn") > width) {
        own.push_back(line);
        // Continuation lines start with the bare word, so a bullet always marks the start of a new
        // warning.
        line = word;
      } else {
        line = longer;
      }
      at = end + 1;
    }
    // The closing line can still be too wide if it consists of one long word, so it is cut here.
    // An empty reason yields just its bullet.
    own.push_back(fitted(line, "warn", width, false));
    // Warnings are taken whole and in order, and one line stays reserved for the closing note
    // while others follow. With most = 12 and three warnings of 5 lines, the tests give 6, 11 and
    // 15: two are shown, and the note makes 11 lines.
    if (lines.size() + own.size() + (shown + 1 < warnings.size() ? 1 : 0) > most) break;
    lines.insert(lines.end(), own.begin(), own.end());
    ++shown;
  }
  if (shown < warnings.size()) {
    const std::size_t left = warnings.size() - shown;
    lines.push_back("\xE2\x80\xA6 and " + std::to_string(left) + " more warning" +
                    (left == 1 ? "" : "s") + " (standard error and the JSON document give them all)");
  }
  return lines;
}

constexpr double kWarningLine = 3.2;  // mm between the lines of a warning

// The height a warnings panel of `lines` lines takes.
double warnings_height(std::size_t lines) { return 7.5 + kWarningLine * static_cast<double>(lines); }

// Expects lines already broken to the panel's width and limited in number, as warning_lines
// returns them; nothing is cut here.
void draw_warnings(Canvas& cv, const std::vector<std::string>& lines, Box area) {
  cv.open("warnings");
  cv.text(area.x + 4.0, area.y + 5.0, "WARNINGS: THE DECK AND THE METHOD", "t2b");
  double y = area.y + 5.0 + kWarningLine + 0.4;
  for (const std::string& line : lines) {
    cv.text(area.x + 4.0, y, line, "warn");
    y += kWarningLine;
  }
  cv.close();
}

// Needs an empty Canvas, because the XML declaration must be the first thing in the document.
// Coordinates are millimetres, as the viewBox matches the page size.
void draw_sheet(Canvas& cv, const Calculation& result, const RunInfo& run) {
  cv.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
  cv.raw(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"420mm\" "
      "height=\"297mm\" viewBox=\"0 0 420 297\">\n");
  // Raw output is not the place for free text, so the deck's title passes through xml_text to keep
  // characters such as & and < from breaking the markup.
  cv.raw("<title>Skew box culvert: " + xml_text(title_text(result.title)) + "</title>\n");
  cv.raw(
      "<desc>Plan, horizontal earth pressure at the seven section points, vertical earth "
      "pressure and bottom-slab reaction. Lengths in m, pressures in kN/m&#178;.</desc>\n");
  cv.raw(kStyle);
  // The sheet's background comes before everything else that is painted, or it would cover it.
  cv.rect(0.0, 0.0, kPageW, kPageH, "sheet");

  const bool stopped = result.outcome != Outcome::kOk;
  const std::vector<SectionPoint> points = section_points(result.d);
  cv.open("frame");
  cv.rect(5.0, 5.0, kPageW - 10.0, kPageH - 10.0, "frame");
  cv.line(5.0, 19.0, kPageW - 5.0, 19.0, "rule");
  if (!stopped) {
    cv.line(200.0, 19.0, 200.0, 202.0, "rule");
    cv.line(200.0, 104.0, kPageW - 5.0, 104.0, "rule");
    cv.line(5.0, 202.0, kPageW - 5.0, 202.0, "rule");
  } else {
    cv.line(5.0, 104.0, kPageW - 5.0, 104.0, "rule");
  }
  cv.close();

  // The short circuit keeps a stopped run's unfinished figures from being examined.
  draw_title_block(cv, result, !stopped && any_non_finite(result, points), run);
  if (stopped) {
    draw_main_data(cv, result, {5.0, 19.0, 215.0, 85.0});
    draw_skew_stop(cv, result, {5.0, 104.0, kPageW - 10.0, 188.0});
    // Beside the two columns of main data a stopped run has.
    const Box room = {150.0, 19.0, kPageW - 155.0, 85.0};
    // With 22 lines the last baseline is at y = 94.8, still above the rule at 104.
    if (!result.warnings.empty()) {
      draw_warnings(cv, warning_lines(result.warnings, room.w - 8.0, 22), room);
    }
  } else {
    // The warnings above the plan, which is drawn to the room left.
    double top = 0.0;
    if (!result.warnings.empty()) {
      const std::vector<std::string> lines = warning_lines(result.warnings, 195.0 - 8.0, 12);
      // The height follows from the lines actually made, so a short warning costs the plan little.
      // The limit of 12 lines gives 45.9 mm, which leaves the plan at least 137.1 of its 183 mm.
      top = warnings_height(lines.size());
      draw_warnings(cv, lines, {5.0, 19.0, 195.0, top});
      cv.line(5.0, 19.0 + top, 200.0, 19.0 + top, "rule");
    }
    // Shifting the top and reducing the height by the same amount keeps the plan's lower edge at y
    // = 202, where the horizontal pressure panel begins.
    draw_plan(cv, result, {5.0, 19.0 + top, 195.0, 183.0 - top});
    draw_main_data(cv, result, {200.0, 19.0, 215.0, 85.0});
    draw_vertical(cv, points, {200.0, 104.0, 215.0, 98.0});
    draw_horizontal_pressure(cv, result, points, {5.0, 202.0, kPageW - 10.0, 90.0});
  }
  cv.raw("</svg>\n");
}

}  // namespace drawing

// Each call draws on its own Canvas, so no drawing state carries over between sheets.
std::string culvert_svg(const Calculation& result, const RunInfo& run) {
  Canvas cv;
  drawing::draw_sheet(cv, result, run);
  return cv.str();
}

}  // namespace truv
