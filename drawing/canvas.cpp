#include "drawing/canvas.hpp"

#include "core/fields.hpp"
#include "report/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace truv {
namespace drawing {

// Fixed-point text from the exact binary value, independent of any locale.
std::string fixed_text(double v, int decimals) {
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc{}) return "?";
  std::string s(buf, res.ptr);
  // A negative value that rounds to zero is written as zero.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string scientific_text(double v, int precision) {
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
  if (res.ec != std::errc{}) return "?";
  return std::string(buf, res.ptr);
}
// Advance widths in thousandths of an em of the printable ASCII characters,
// from ' ' to '~': for each the widest of the faces a viewer puts in for the
// generic "sans-serif" (DejaVu Sans, which is the widest of them almost
// everywhere, Liberation Sans and Arial, Helvetica), rounded up.
constexpr unsigned short kSansWidth[95] = {
    // space ! " # $ % & ' ( ) * + , - . /
    318, 401, 460, 838, 637, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,
    // 0 - 9
    637, 637, 637, 637, 637, 637, 637, 637, 637, 637,
    // : ; < = > ? @
    337, 337, 838, 838, 838, 531, 1000,
    // A - Z
    684, 686, 698, 771, 632, 611, 776, 752, 295, 500, 667, 611, 863, 748, 788, 667, 788, 722,
    667, 611, 732, 684, 989, 685, 667, 685,
    // [ \ ] ^ _ `
    390, 337, 390, 838, 556, 500,
    // a - z
    613, 635, 556, 635, 616, 352, 635, 634, 278, 278, 580, 278, 974, 634, 612, 635, 635, 411,
    556, 392, 634, 592, 818, 592, 592, 556,
    // { | } ~
    637, 337, 637, 838};

// Advance widths in thousandths of an em of the characters ' ' to '~' in
// the standard fonts Helvetica and Helvetica-Bold (their Adobe font
// metrics); Courier gives every character 600.
const unsigned short kHelveticaWidth[95] = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    222, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
const unsigned short kHelveticaBoldWidth[95] = {
    278, 333, 474, 556, 556, 889, 722, 278, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    278, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// Bold faces run wider, by at most this much for these characters.
constexpr double kBoldFactor = 1.14;
// Every character of the monospace faces (DejaVu Sans Mono, Liberation
// Mono, Courier).
constexpr double kMonoWidth = 0.602;
// A character beyond ASCII (degree sign, superscripts, dashes, accented
// letters): a full em, more than any of them takes.
constexpr double kWideWidth = 1.0;

Face face_of(std::string_view cls) {
  struct Entry {
    const char* cls;
    Face face;
  };
  static constexpr Entry kFaces[] = {
      {"t1", {4.6, true, false}},   {"t2", {2.8, false, false}},   {"t2b", {2.8, true, false}},
      {"t3", {3.4, true, false}},   {"lab", {2.6, false, false}},  {"sm", {2.5, false, false}},
      {"val", {2.5, false, false}}, {"pt", {2.8, true, false}},    {"warn", {2.5, false, false}},
      {"bigwarn", {6.0, true, false}}, {"mono", {2.6, false, true}}};
  for (const Entry& e : kFaces) {
    if (cls == e.cls) return e.face;
  }
  return {2.8, true, false};  // wider than any class not listed
}

double text_width(std::string_view s, Face face) {
  return svg_internal::text_advance_em(s, face.bold, face.mono) * face.size;
}

Rect text_rect(double x, double y, std::string_view s, Face face, Anchor anchor) {
  const double w = text_width(s, face);
  const double from = anchor == Anchor::kStart ? x : anchor == Anchor::kEnd ? x - w : x - w / 2.0;
  return {from, y - svg_internal::kAscent * face.size, from + w, y + svg_internal::kDescent * face.size};
}

std::string value_text(double v, int decimals) {
  if (!finite(v)) return kNotFinite;
  // Beyond seven digits a float has no more to show, and the report's field
  // would be asterisks.
  if (std::fabs(v) >= 1e7) return scientific_text(v, 3);
  return svg_internal::figure_text(v, decimals);
}

// Joins names with ", ".
std::string join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) {
    if (!s.empty()) s += ", ";
    s += n;
  }
  return s;
}


const char* const kStyle =
R"(<style type="text/css"><![CDATA[
text{font-family:sans-serif;fill:#000}
.t1{font-size:4.6px;font-weight:bold}
.t2{font-size:2.8px}
.t2b{font-size:2.8px;font-weight:bold}
.t3{font-size:3.4px;font-weight:bold}
.lab{font-size:2.6px}
.sm{font-size:2.5px}
.val{font-size:2.5px;fill:#333}
.pt{font-size:2.8px;font-weight:bold;fill:#b00000}
.warn{font-size:2.5px;fill:#c00000}
.bigwarn{font-size:6px;font-weight:bold;fill:#c00000}
.mono{font-family:monospace;font-size:2.6px}
.frame{fill:none;stroke:#000;stroke-width:0.5}
.rule{fill:none;stroke:#000;stroke-width:0.3}
.sheet{fill:#fff;stroke:none}
.slab{fill:#e4e4e4;stroke:none}
.slope{fill:#f2dcae;stroke:none;fill-opacity:0.85}
.wall{fill:none;stroke:#000;stroke-width:0.6}
.hidden{fill:none;stroke:#000;stroke-width:0.22;stroke-dasharray:1.6 0.9}
.centre{fill:none;stroke:#555;stroke-width:0.2;stroke-dasharray:5 1 0.8 1}
.wing{fill:#bdbdbd;stroke:#000;stroke-width:0.4}
.cover{fill:none;stroke:#8a5200;stroke-width:0.35;stroke-dasharray:2.2 1}
.dim{fill:none;stroke:#000;stroke-width:0.15}
.leader{fill:none;stroke:#000;stroke-width:0.13}
.ink{fill:#000;stroke:none}
.ptm{fill:#b00000;stroke:#fff;stroke-width:0.2}
.grid{fill:none;stroke:#cfcfcf;stroke-width:0.12}
.axis{fill:none;stroke:#000;stroke-width:0.22}
.tick{fill:none;stroke:#000;stroke-width:0.18}
.wallsec{fill:none;stroke:#555;stroke-width:0.9}
.hp{fill:#f7c99b;stroke:none}
.hpline{fill:none;stroke:#b35400;stroke-width:0.35}
.hatch{fill:none;stroke:#d08a4a;stroke-width:0.12}
.pvfill{fill:#bcd4f2;stroke:none;fill-opacity:0.7}
.pvline{fill:none;stroke:#1f5fb0;stroke-width:0.4}
.pvm{fill:#1f5fb0;stroke:none}
.qline{fill:none;stroke:#2e7d32;stroke-width:0.4}
.qm{fill:#2e7d32;stroke:none}
.gap{fill:none;stroke:#c00000;stroke-width:0.3}
.bar0{fill:#000;stroke:#000;stroke-width:0.15}
.bar1{fill:#fff;stroke:#000;stroke-width:0.15}
]]></style>
)";

}  // namespace drawing

namespace svg_internal {

using drawing::fixed_text;
using drawing::kBoldFactor;
using drawing::kHelveticaBoldWidth;
using drawing::kHelveticaWidth;
using drawing::kMonoWidth;
using drawing::kSansWidth;
using drawing::kWideWidth;
using drawing::scientific_text;

double text_advance_em(std::string_view s, bool bold, bool mono) {
  double em = 0.0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0u) == 0x80u) continue;  // a UTF-8 continuation byte
    if (mono) {
      em += kMonoWidth;
    } else if (c >= 0x20 && c < 0x7F) {
      // The calculation book's Helvetica too, so that its text keeps to
      // the same boxes.
      const double sans = kSansWidth[c - 0x20] / 1000.0 * (bold ? kBoldFactor : 1.0);
      const double book = (bold ? kHelveticaBoldWidth : kHelveticaWidth)[c - 0x20] / 1000.0;
      em += std::max(sans, book);
    } else {
      em += kWideWidth * (bold ? kBoldFactor : 1.0);
    }
  }
  return em;
}

std::string figure_text(double v, int decimals) {
  // The report's field, wide enough for any float, without its blanks.
  const std::string f = field_f(static_cast<float>(v), 64, std::clamp(decimals, 0, 30));
  std::string out = f.substr(std::min(f.find_first_not_of(' '), f.size()));
  // A whole number is written without the field's bare decimal point.
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

Axis round_axis(double a, double b, int target) {
  if (target < 1) target = 1;
  double lo = 0.0;
  double hi = 0.0;
  if (std::isfinite(a) && std::isfinite(b)) {
    lo = std::min(a, b);
    hi = std::max(a, b);
  } else if (std::isfinite(a)) {
    lo = hi = a;
  } else if (std::isfinite(b)) {
    lo = hi = b;
  }
  // A single value: span from zero to it; nothing at all: the unit range.
  if (!(hi > lo)) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  if (!(hi > lo)) {
    lo = 0.0;
    hi = 1.0;
  }
  double raw = (hi - lo) / target;
  if (!std::isfinite(raw) || !(raw > 0.0)) {
    lo = 0.0;
    hi = 1.0;
    raw = 1.0 / target;
  }
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  if (!std::isfinite(mag) || !(mag > 0.0)) mag = raw;
  const double f = raw / mag;
  // The tolerance keeps an exact power of ten from being pushed to the next
  // step by the rounding of the logarithm.
  const double m = f <= 1.0 + 1e-9 ? 1.0 : f <= 2.0 + 1e-9 ? 2.0 : f <= 5.0 + 1e-9 ? 5.0 : 10.0;
  const double step = m * mag;
  double ilo = std::floor(lo / step + 1e-9);
  double ihi = std::ceil(hi / step - 1e-9);
  if (!(ihi > ilo)) ihi = ilo + 1.0;
  Axis axis;
  axis.lo = ilo * step;
  axis.hi = ihi * step;
  axis.step = step;
  return axis;
}

std::string tick_label(double value, double step) {
  if (!std::isfinite(value) || !std::isfinite(step) || !(step > 0.0)) return "?";
  // Snap to the step so that the rounding noise of i * step never shows.
  double v = std::round(value / step) * step;
  if (std::fabs(v) < step * 1e-6) v = 0.0;
  const int e = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  if (e >= -4 && std::max(std::fabs(v), step) < 1e7) return figure_text(v, std::max(0, -e));
  if (v == 0.0) return "0";
  const int big = static_cast<int>(std::floor(std::log10(std::fabs(v)) + 1e-9));
  return scientific_text(v, std::max(0, big - e));
}

std::string xml_text(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        case '\t':
          out += "&#9;";
          break;
        case '\n':
          out += "&#10;";
          break;
        case '\r':
          out += "&#13;";
          break;
        default:
          out += c < 0x20 ? '?' : static_cast<char>(c);
          break;
      }
      ++i;
      continue;
    }
    const std::size_t len = utf8_length(s, i);
    if (len == 0) {
      // A byte that does not start a well-formed sequence: one '?' for it,
      // and the next byte is looked at afresh.
      out += '?';
      ++i;
      continue;
    }
    // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are well-formed UTF-8 but no
    // XML characters.
    if (len == 3 && c == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        static_cast<unsigned char>(s[i + 2]) >= 0xBE) {
      out += '?';
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace svg_internal

}  // namespace truv
