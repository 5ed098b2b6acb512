#include "report/svg.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace truv {
namespace svg_internal {

namespace {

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

}  // namespace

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
  if (e >= -4 && std::max(std::fabs(v), step) < 1e7) return fixed_text(v, std::max(0, -e));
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
    std::size_t len = 0;
    std::uint32_t cp = 0;
    std::uint32_t least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07u, least = 0x10000;
    }
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0u) != 0x80u) {
        ok = false;
      } else {
        cp = (cp << 6) | (cc & 0x3Fu);
      }
    }
    if (ok && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      // A byte that does not start a well-formed sequence: one '?' for it,
      // and the next byte is looked at afresh.
      out += '?';
      ++i;
      continue;
    }
    if (cp == 0xFFFE || cp == 0xFFFF) {
      out += '?';  // well-formed UTF-8, but not an XML character
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace svg_internal

namespace {

using svg_internal::Axis;
using svg_internal::fixed_text;
using svg_internal::round_axis;
using svg_internal::tick_label;
using svg_internal::xml_text;

constexpr double kPageW = 420.0;
constexpr double kPageH = 297.0;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kNotFinite = "not a finite number";

bool finite(double v) { return std::isfinite(v); }

double val(Real r) { return static_cast<double>(r.f()); }

struct Pt {
  double x, y;
};

struct Box {
  double x, y, w, h;
};

enum class Anchor { kStart, kMiddle, kEnd };

// Rough advance width of text in the sans-serif face, for layout only.
double text_width(std::string_view s, double size) {
  std::size_t glyphs = 0;
  for (char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0u) != 0x80u) ++glyphs;  // UTF-8 lead bytes
  }
  return static_cast<double>(glyphs) * size * 0.58;
}

// A value as printed in labels and tables: `decimals` fixed decimals, or
// four significant digits in scientific notation when fixed point would hide
// the value or be unreadably long.
std::string value_text(double v, int decimals) {
  if (!finite(v)) return kNotFinite;
  const double a = std::fabs(v);
  if (a >= 1e7 || (a != 0.0 && a < std::pow(10.0, -decimals))) {
    return svg_internal::scientific_text(v, 3);
  }
  return fixed_text(v, decimals);
}

// The SVG text being written.  Every coordinate passes through `num`, which
// writes a fixed number of decimals and never lets a non-finite value out.
class Canvas {
 public:
  static std::string num(double v) {
    if (!finite(v)) v = 0.0;
    v = std::clamp(v, -1000.0, 1000.0);
    return fixed_text(v, 2);
  }

  void raw(std::string_view s) { out_ += s; }

  void open(std::string_view id) {
    out_ += "<g id=\"";
    out_ += id;
    out_ += "\">\n";
  }
  void close() { out_ += "</g>\n"; }

  void line(double x1, double y1, double x2, double y2, std::string_view cls) {
    out_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
            num(y2) + "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
  }

  void rect(double x, double y, double w, double h, std::string_view cls) {
    out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(std::max(w, 0.0)) +
            "\" height=\"" + num(std::max(h, 0.0)) + "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
  }

  void circle(double cx, double cy, double r, std::string_view cls) {
    out_ += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
  }

  void poly(const std::vector<Pt>& pts, bool closed, std::string_view cls) {
    if (pts.size() < 2) return;
    out_ += closed ? "<polygon points=\"" : "<polyline points=\"";
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i) out_ += ' ';
      out_ += num(pts[i].x) + "," + num(pts[i].y);
    }
    out_ += "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
  }

  // `txt` is raw bytes; it is escaped here.
  void text(double x, double y, std::string_view txt, std::string_view cls,
            Anchor anchor = Anchor::kStart) {
    out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" class=\"";
    out_ += cls;
    out_ += '"';
    if (anchor == Anchor::kMiddle) out_ += " text-anchor=\"middle\"";
    if (anchor == Anchor::kEnd) out_ += " text-anchor=\"end\"";
    out_ += '>';
    out_ += xml_text(txt);
    out_ += "</text>\n";
  }

  // Text turned by `degrees` (clockwise on the page) about its anchor,
  // centred there.
  void text_rotated(double x, double y, double degrees, std::string_view txt,
                    std::string_view cls) {
    out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" class=\"";
    out_ += cls;
    out_ += "\" text-anchor=\"middle\" transform=\"rotate(" + num(degrees) + " " + num(x) + " " +
            num(y) + ")\">";
    out_ += xml_text(txt);
    out_ += "</text>\n";
  }

  // A filled arrowhead with its tip at `tip`, pointing along (dx, dy).
  void arrow(Pt tip, double dx, double dy, double length = 1.8, double half = 0.55) {
    const double n = std::hypot(dx, dy);
    if (!(n > 0.0)) return;
    dx /= n;
    dy /= n;
    const Pt base{tip.x - dx * length, tip.y - dy * length};
    poly({tip, {base.x - dy * half, base.y + dx * half}, {base.x + dy * half, base.y - dx * half}},
         true, "ink");
  }

  // A red cross: the place of a value that is not a finite number.
  void gap_mark(double x, double y) {
    line(x - 1.0, y - 1.0, x + 1.0, y + 1.0, "gap");
    line(x - 1.0, y + 1.0, x + 1.0, y - 1.0, "gap");
  }

  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

constexpr const char* kStyle = R"(<style type="text/css"><![CDATA[
text{font-family:sans-serif;fill:#000}
.t1{font-size:4.6px;font-weight:bold}
.t2{font-size:2.8px}
.t2b{font-size:2.8px;font-weight:bold}
.t3{font-size:3.4px;font-weight:bold}
.lab{font-size:2.6px}
.sm{font-size:2.2px}
.val{font-size:2.2px;fill:#333}
.pt{font-size:2.8px;font-weight:bold;fill:#b00000}
.warn{font-size:2.4px;fill:#c00000}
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

// The seven section points with everything drawn for each.
struct SectionPoint {
  const char* name;
  bool side_b;
  double x;      // distance from the inner end, m
  double cover;  // cover depth, m
  double pv;     // vertical earth pressure, kN/m2
  double q;      // bottom-slab reaction, kN/m2
  double ke;     // equivalent earth-pressure coefficient
  const char* pv_name;
  const char* q_name;
  const char* ke_name;
  const char* table_name;
  std::array<double, 9> py;  // horizontal pressure, bottom row first, kN/m2
};

std::array<double, 9> table(const COMC::Table& t) {
  std::array<double, 9> out{};
  for (int i = 0; i < 9; ++i) out[i] = val(t[i]);
  return out;
}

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

// Joins names with ", ".
std::string join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) {
    if (!s.empty()) s += ", ";
    s += n;
  }
  return s;
}

// Labels along a line, joined where they coincide and staggered into rows
// where they would overlap.  Each label has its text, the x it stands for,
// the x and anchor it is written at and its row.
struct PlacedLabel {
  std::string text;
  double x;
  double at;
  Anchor anchor;
  int row;
};

// `anchor_of(index, count, x)` tells how a label is to be aligned and
// where, from its position in the merged, sorted list.
template <typename AnchorOf>
std::vector<PlacedLabel> place_labels(std::vector<std::pair<double, std::string>> items,
                                      double size, int max_rows, AnchorOf anchor_of) {
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PlacedLabel> merged;
  for (const auto& [x, name] : items) {
    if (!merged.empty() && std::fabs(merged.back().x - x) < 0.5) {
      merged.back().text += "/" + name;
    } else {
      merged.push_back({name, x, x, Anchor::kMiddle, 0});
    }
  }
  std::vector<double> row_end(static_cast<std::size_t>(max_rows), -1e9);
  for (std::size_t i = 0; i < merged.size(); ++i) {
    PlacedLabel& m = merged[i];
    const auto [at, anchor] = anchor_of(i, merged.size(), m.x);
    m.at = at;
    m.anchor = anchor;
    const double w = text_width(m.text, size);
    const double from = anchor == Anchor::kStart ? at
                        : anchor == Anchor::kEnd ? at - w
                                                 : at - w / 2.0;
    int row = max_rows - 1;
    for (int r = 0; r < max_rows; ++r) {
      if (from >= row_end[static_cast<std::size_t>(r)] + 0.8) {
        row = r;
        break;
      }
    }
    m.row = row;
    row_end[static_cast<std::size_t>(row)] = from + w;
  }
  return merged;
}

std::pair<double, Anchor> centred(std::size_t, std::size_t, double x) {
  return {x, Anchor::kMiddle};
}

// ---------------------------------------------------------------- title block

void draw_title_block(Canvas& cv, const Calculation& r, bool any_non_finite) {
  std::string title(r.title.data(), r.title.size());
  const auto last = title.find_last_not_of(' ');
  title.erase(last == std::string::npos ? 0 : last + 1);

  cv.open("title-block");
  cv.text(9.0, 10.0, "SKEW BOX CULVERT WITH WING WALLS \xE2\x80\x94 CALCULATED EARTH PRESSURES",
          "t2b");
  cv.text(9.0, 16.6, title.empty() ? std::string("(untitled deck)") : title, "t1");
  cv.text(411.0, 10.0,
          "units: m, kN, kN/m\xC2\xB2, degrees \xC2\xB7 x from the inner end, y from side A", "t2",
          Anchor::kEnd);
  if (r.outcome == Outcome::kSkewStop) {
    cv.text(411.0, 16.6, "calculation stopped at the skew check", "warn", Anchor::kEnd);
  } else if (any_non_finite) {
    cv.text(411.0, 16.6, "calculation complete \xE2\x80\x94 some results are not finite numbers",
            "warn", Anchor::kEnd);
  } else {
    cv.text(411.0, 16.6, "calculation complete", "t2", Anchor::kEnd);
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

void draw_data_column(Canvas& cv, double x, double y, const char* heading,
                      const std::vector<Entry>& entries) {
  cv.text(x, y, heading, "t2b");
  double yy = y + 4.4;
  for (const Entry& e : entries) {
    cv.text(x, yy, e.name, "t2");
    const std::string v = value_text(e.value, e.decimals);
    cv.text(x + 44.0, yy, v, finite(e.value) ? "t2" : "warn", Anchor::kEnd);
    cv.text(x + 45.5, yy, e.unit, "t2");
    yy += 3.95;
  }
}

void draw_main_data(Canvas& cv, const Calculation& r, Box area) {
  const Design& d = r.d;
  cv.open("main-data");
  cv.text(area.x + 4.0, area.y + 5.5, "MAIN DATA", "t3");
  const double y0 = area.y + 11.0;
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
      {"NX", val(d.com1.NX), 4, "-"}, {"NY", val(d.com1.NY), 4, "-"},
  };
  std::vector<Entry> results;
  if (r.outcome != Outcome::kSkewStop) {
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
  if (!results.empty()) {
    draw_data_column(cv, area.x + 4.0 + 2.0 * colw, y0, "results", results);
  }
  cv.close();
}

// ---------------------------------------------------------------- plan

// The part of a polygon with x >= 0 (one clipping plane of the
// Sutherland-Hodgman scheme): the box ends at its inner end.
std::vector<Pt> clip_inner_end(const std::vector<Pt>& poly) {
  std::vector<Pt> out;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Pt a = poly[i];
    const Pt b = poly[(i + 1) % poly.size()];
    const bool ain = a.x >= 0.0;
    const bool bin = b.x >= 0.0;
    if (ain) out.push_back(a);
    if (ain != bin) {
      const double t = a.x / (a.x - b.x);
      out.push_back({0.0, a.y + t * (b.y - a.y)});
    }
  }
  return out;
}

class PlanView {
 public:
  PlanView(double ox, double oy, double s) : ox_(ox), oy_(oy), s_(s) {}
  // Model metres to page millimetres; y runs up the page from side A.
  Pt at(double x, double y) const { return {ox_ + x * s_, oy_ - y * s_}; }
  Pt at(Pt p) const { return at(p.x, p.y); }
  double s() const { return s_; }

 private:
  double ox_, oy_, s_;
};

// A dimension along the page x direction at page height `y`, from the
// features at page heights `from1` and `from2`.
// A label too long for its dimension goes beside it on the left, or stays
// centred and overhangs.
enum class Beside { kLeft, kCentre };

void dim_horizontal(Canvas& cv, double x1, double x2, double y, double from1, double from2,
                    const std::string& label, bool label_above, Beside beside = Beside::kLeft) {
  if (x2 < x1) std::swap(x1, x2);
  const double dir1 = y > from1 ? 1.0 : -1.0;
  const double dir2 = y > from2 ? 1.0 : -1.0;
  cv.line(x1, from1 + dir1 * 1.0, x1, y + dir1 * 1.2, "dim");
  cv.line(x2, from2 + dir2 * 1.0, x2, y + dir2 * 1.2, "dim");
  cv.line(x1, y, x2, y, "dim");
  if (x2 - x1 > 0.5) {
    cv.arrow({x1, y}, -1.0, 0.0);
    cv.arrow({x2, y}, 1.0, 0.0);
  }
  const double w = text_width(label, 2.6);
  const double ty = label_above ? y - 0.9 : y + 3.1;
  if (x2 - x1 >= 0.75 * w || beside == Beside::kCentre) {
    cv.text((x1 + x2) / 2.0, ty, label, "lab", Anchor::kMiddle);
  } else {
    // Beside the dimension, on the side away from the outer end and its
    // wing walls.
    cv.text(x1 - 1.5, ty, label, "lab", Anchor::kEnd);
  }
}

// Arc of radius r about c from page angle a to page angle a + sweep.
std::vector<Pt> arc(Pt c, double r, double a, double sweep) {
  std::vector<Pt> pts;
  const int n = std::max(2, static_cast<int>(std::fabs(sweep) / (kPi / 36.0)) + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = a + sweep * i / n;
    pts.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return pts;
}

// The smallest signed turn from page angle a to page angle b.
double turn(double a, double b) {
  double d = std::fmod(b - a, 2.0 * kPi);
  if (d > kPi) d -= 2.0 * kPi;
  if (d < -kPi) d += 2.0 * kPi;
  return d;
}

// An angle from page direction a1 to a2 about c, its label outside the arc
// at the fraction `at` of the sweep.
void angle_mark(Canvas& cv, Pt c, double r, double a1, double a2, const std::string& label,
                double at = 0.5) {
  const double sweep = turn(a1, a2);
  cv.poly(arc(c, r, a1, sweep), false, "dim");
  const double mid = a1 + sweep * at;
  const double lx = c.x + (r + 1.6) * std::cos(mid);
  const double ly = c.y + (r + 1.6) * std::sin(mid) + 0.9;
  cv.text(lx, ly, label, "lab",
          std::cos(mid) < -0.2  ? Anchor::kEnd
          : std::cos(mid) > 0.2 ? Anchor::kStart
                                : Anchor::kMiddle);
}

void draw_plan(Canvas& cv, const Calculation& r, Box area) {
  const Design& d = r.d;
  const double LA = val(d.com3.LA);
  const double LB = val(d.com3.LB);
  const double B0 = val(d.com2.B0);
  const double T3 = val(d.com2.T3);
  const double LW = val(d.com3.LW);
  const double LA1 = val(d.com3.LA1);
  const double LB11 = val(d.com3.LB11);
  const double D = val(d.com2.D);
  const double th = val(d.com1.SITAR);
  const double wth = val(d.com1.WSITAR);

  cv.open("plan");
  cv.text(area.x + 4.0, area.y + 5.5, "PLAN", "t3");

  std::vector<std::string> missing;
  const std::pair<const char*, double> needed[] = {
      {"LA", LA}, {"LB", LB}, {"B0", B0}, {"T3", T3}, {"LW", LW}, {"SITA", th}, {"WSITA", wth}};
  for (const auto& [name, v] : needed) {
    if (!finite(v)) missing.push_back(name);
  }
  if (!missing.empty() || !(B0 > 0.0)) {
    const std::string why = missing.empty() ? std::string("the outer width B0 is not positive")
                                            : join(missing) + ": " + kNotFinite;
    cv.text(area.x + area.w / 2.0, area.y + area.h / 2.0, "plan not drawn \xE2\x80\x94 " + why,
            "warn", Anchor::kMiddle);
    cv.close();
    return;
  }

  // Wing walls.  Each stands at WSITA to the line of its side wall, on the
  // earth side of it, its earth face running on from the outer face of the
  // side wall at the corner:
  //  - side A, at the acute corner A0: outward along (cos W, -sin W), at
  //    WSITA to side wall A produced beyond the outer end;
  //  - side B, at the obtuse corner B0: back along (-cos W, sin W), at WSITA
  //    to side wall B itself, over the earth beside it.
  // This is the arrangement the loads are resolved for: the earth pushes
  // both wings towards +x and +y (the thrust normal (sin W, cos W) gives the
  // components along and across the axis), the side-B wing carries less as
  // it closes onto its side wall and nothing below 45 degrees, and with
  // WSITA = SITA both wings continue the oblique outer end, parallel to the
  // road, the side-B wing then lying alongside LB11 = LW cos SITA of its
  // side wall.  At WSITA = 90 both stand square to the box.  The thickness
  // T3 of a wing lies on the mouth side of its earth face.
  const bool wings = LW > 0.0;
  const double cw = std::cos(wth);
  const double sw = std::sin(wth);
  const Pt a0{LA, 0.0};
  const Pt b0{LB, B0};
  const Pt ua{cw, -sw};
  const Pt ub{-cw, sw};
  const Pt nm{sw, cw};  // across both wings, towards the mouth
  const double t = std::max(T3, 0.0);
  auto band = [&](Pt root, Pt u) {
    return std::vector<Pt>{root,
                           {root.x + LW * u.x, root.y + LW * u.y},
                           {root.x + LW * u.x + t * nm.x, root.y + LW * u.y + t * nm.y},
                           {root.x + t * nm.x, root.y + t * nm.y}};
  };
  std::vector<Pt> wing_a, wing_b;
  if (wings) {
    wing_a = band(a0, ua);
    wing_b = band(b0, ub);
  }
  double xmin = std::min({0.0, LA, LB});
  double xmax = std::max({0.0, LA, LB});
  double ymin = 0.0;
  double ymax = B0;
  for (const auto* w : {&wing_a, &wing_b}) {
    for (const Pt& p : *w) {
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  }

  // Page room around the box: dimension lines of side A below it, of side B
  // above it and clear of the side-B wing, B0 on the left, the angle labels
  // on the right.
  constexpr double kLeft = 24.0;
  auto tier1_b = [&](double s) { return std::max(11.0, (ymax - B0) * s + 4.0); };
  auto need_w = [&](double s) {
    return kLeft +
           std::max({(xmax - xmin) * s + 8.0, (LA - xmin) * s + 34.0, (LB - xmin) * s + 30.0});
  };
  auto below = [&](double s) { return std::max(24.0, -ymin * s + 6.0); };
  auto above = [&](double s) { return tier1_b(s) + 7.5 + 5.0; };
  auto need_h = [&](double s) { return below(s) + B0 * s + above(s); };

  // The largest usual scale (1:N with N = 1, 1.25, 1.5, 2, 2.5, 3, 4, 5 or
  // 7.5 x 10^k) at which all of it fits the panel.
  const Box draw{area.x + 2.0, area.y + 8.0, area.w - 4.0, area.h - 20.0};
  double scale_n = 0.0;
  for (int k = 1; k <= 15 && scale_n == 0.0; ++k) {
    for (double m : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 7.5}) {
      const double n = m * std::pow(10.0, k);
      const double s = 1000.0 / n;
      if (need_w(s) <= draw.w && need_h(s) <= draw.h) {
        scale_n = n;
        break;
      }
    }
  }
  if (scale_n == 0.0) {
    cv.text(area.x + area.w / 2.0, area.y + area.h / 2.0,
            "plan not drawn \xE2\x80\x94 the box is too large for any scale up to 1:5E15", "warn",
            Anchor::kMiddle);
    cv.close();
    return;
  }
  const double s = 1000.0 / scale_n;
  const double left = draw.x + (draw.w - need_w(s)) / 2.0 + kLeft - xmin * s;
  const double top = draw.y + (draw.h - need_h(s)) / 2.0 + above(s);
  const PlanView v(left, top + B0 * s, s);
  cv.text(area.x + 17.0, area.y + 5.5, "scale 1:" + fixed_text(scale_n, 0), "t2");

  auto page = [&](const std::vector<Pt>& pts) {
    std::vector<Pt> out;
    for (const Pt& p : pts) out.push_back(v.at(p));
    return out;
  };
  const Pt pa0 = v.at(a0);
  const Pt pb0 = v.at(b0);
  const double ya = v.at(0.0, 0.0).y;
  const double yb = v.at(0.0, B0).y;
  const double x0 = v.at(0.0, 0.0).x;

  // The top slab, and the zone under the rising cover next to the outer end.
  cv.poly(page({{0.0, 0.0}, a0, b0, {0.0, B0}}), true, "slab");
  const bool cover_known = finite(LA1);
  if (cover_known && LA1 > 0.0) {
    cv.poly(page(clip_inner_end({{LA - LA1, 0.0}, a0, b0, {LB - LA1, B0}})), true, "slope");
  }

  // Inner faces of the side walls, hidden under the top slab.
  const bool thin = 2.0 * t < B0;
  auto end_x = [&](double y) { return LA + (LB - LA) * y / B0; };
  if (t > 0.0 && thin) {
    const Pt p1 = v.at(0.0, t), p2 = v.at(end_x(t), t);
    const Pt p3 = v.at(0.0, B0 - t), p4 = v.at(end_x(B0 - t), B0 - t);
    cv.line(p1.x, p1.y, p2.x, p2.y, "hidden");
    cv.line(p3.x, p3.y, p4.x, p4.y, "hidden");
  }
  // Names inside the box only where it is large enough on the page.
  const bool roomy = B0 * s >= 30.0 && std::min(LA, LB) * s >= 45.0;
  // Culvert axis and the inner end (the box goes on beyond x = 0).
  if (roomy) {
    const Pt c1 = v.at(0.0, B0 / 2.0);
    const Pt c2 = v.at(std::max(LA, LB), B0 / 2.0);
    cv.line(c1.x - 4.0, c1.y, c2.x + 8.0, c2.y, "centre");
    cv.line(x0, ya + 3.0, x0, yb - 3.0, "centre");
    cv.text(c1.x + 1.5, c1.y - 1.0, "culvert axis", "sm");
    cv.text(x0 + 1.2, (ya + yb) / 2.0 + 3.4, "inner end", "sm");
    cv.text(x0 + 1.2, (ya + yb) / 2.0 + 6.0, "x = 0", "sm");
    const Pt mid = v.at((LA + LB) / 2.0, B0 / 2.0);
    cv.text(mid.x + 1.5, mid.y - 1.2, "outer end", "sm");
    const Pt sa = v.at(std::min(LA, LB) * 0.22, t);
    cv.text(sa.x, sa.y - 1.0, "side wall A", "sm");
    const Pt sb = v.at(std::min(LA, LB) * 0.22, B0 - t);
    cv.text(sb.x, sb.y + 2.8, "side wall B", "sm");
  }
  // Outline: side walls and the oblique outer end.
  cv.poly({v.at(0.0, 0.0), pa0, pb0, v.at(0.0, B0)}, false, "wall");

  if (wings) {
    cv.poly(page(wing_a), true, "wing");
    cv.poly(page(wing_b), true, "wing");
    // The length along each wing, on its mouth side.  Both wings run at
    // the same angle on the page, so one reading direction serves both.
    const std::string lw = "LW = " + value_text(LW, 3);
    double angle = std::atan2(sw, cw) * 180.0 / kPi;  // of (cos W, sin W) on the page
    if (angle > 90.0) angle -= 180.0;
    if (angle <= -90.0) angle += 180.0;
    const Pt np{sw, -cw};  // the mouth side on the page
    for (const auto& [root, u] : {std::pair{a0, ua}, std::pair{b0, ub}}) {
      const Pt m = v.at(root.x + LW / 2.0 * u.x, root.y + LW / 2.0 * u.y);
      const double off = t * s + 1.2;
      cv.text_rotated(m.x + off * np.x, m.y + off * np.y, angle, lw, "lab");
    }
  } else {
    cv.text(pa0.x + 2.0, pa0.y + 7.0, "no wing walls (LW = 0)", "lab");
  }

  // The line along which the cover reaches D, LA1 from the outer ends.
  if (!cover_known) {
    cv.text(pa0.x - 2.0, pa0.y - 9.0, std::string("LA1: ") + kNotFinite, "warn", Anchor::kEnd);
  } else {
    std::vector<Pt> seg = {{LA - LA1, 0.0}, {LB - LA1, B0}};
    if (seg[1].x < 0.0 && seg[0].x >= 0.0) {
      const double k = seg[0].x / (seg[0].x - seg[1].x);
      seg[1] = {0.0, k * B0};
    }
    std::string note;
    if (LA1 <= 0.0) {
      note = "no cover: D = " + value_text(D, 3) + " m";
    } else if (LA1 >= LA) {
      note = "cover below D = " + value_text(D, 3) + " m up to the inner end";
    } else {
      note = "cover reaches D = " + value_text(D, 3) + " m";
    }
    const bool line_drawn = seg[0].x >= 0.0 && LA1 > 0.0 && LA1 < LA;
    const Pt p1 = v.at(seg[0]), p2 = v.at(seg[1]);
    if (line_drawn) cv.line(p1.x, p1.y, p2.x, p2.y, "cover");
    if (!roomy) {
      cv.text(area.x + 5.0, area.y + area.h - 13.0, (line_drawn ? "dashed line: " : "") + note,
              "sm");
    } else if (line_drawn) {
      const Pt m = {(p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0};
      if (m.x - 1.5 - text_width(note, 2.2) > x0 + 1.0) {
        cv.text(m.x - 1.5, m.y + 4.2, note, "sm", Anchor::kEnd);
      } else {
        cv.text(m.x + 1.5, m.y + 4.2, note, "sm");
      }
    } else {
      cv.text(v.at(0.0, B0 / 2.0).x + 13.0, (ya + yb) / 2.0 + 6.0, note, "sm");
    }
  }

  // Dimensions: side A below, side B above, B0 on the left.
  {
    if (cover_known && LA1 > 0.0 && LA1 < LA) {
      const double xc = v.at(LA - LA1, 0.0).x;
      dim_horizontal(cv, xc, pa0.x, ya + 10.0, ya, ya, "LA1 = " + value_text(LA1, 3), false,
                     Beside::kCentre);
      dim_horizontal(cv, x0, xc, ya + 10.0, ya, ya, "LA2 = " + value_text(LA - LA1, 3), false);
    } else if (cover_known && LA1 >= LA) {
      dim_horizontal(cv, x0, pa0.x, ya + 10.0, ya, ya, "LA1 = " + value_text(LA1, 3), false);
    }
    dim_horizontal(cv, x0, pa0.x, ya + 17.5, ya, ya, "LA = " + value_text(LA, 3), false);
    const double t1 = tier1_b(s);
    if (finite(LB11) && LB11 > 0.0) {
      const double xc = v.at(LB - LB11, 0.0).x;
      dim_horizontal(cv, xc, pb0.x, yb - t1, yb, yb, "LB11 = " + value_text(LB11, 3), true);
    }
    dim_horizontal(cv, x0, pb0.x, yb - t1 - 7.5, yb, yb, "LB = " + value_text(LB, 3), true);
    const double xd = x0 - 9.0;
    cv.line(x0 - 1.0, ya, xd - 1.2, ya, "dim");
    cv.line(x0 - 1.0, yb, xd - 1.2, yb, "dim");
    cv.line(xd, ya, xd, yb, "dim");
    cv.arrow({xd, ya}, 0.0, 1.0);
    cv.arrow({xd, yb}, 0.0, -1.0);
    cv.text(xd - 1.2, (ya + yb) / 2.0 - 0.4, "B0 =", "lab", Anchor::kEnd);
    cv.text(xd - 1.2, (ya + yb) / 2.0 + 2.8, value_text(B0, 3), "lab", Anchor::kEnd);
  }

  // Angles.  The skew angle at B0, from side wall B produced down to the
  // outer end (the angle the end makes with the walls inside the box at
  // A0); the wing-wall angle at A0, from side wall A produced to its wing,
  // and at B0, from side wall B to its wing.
  {
    const double end_len = std::hypot(pb0.x - pa0.x, pb0.y - pa0.y);
    const double ra = std::clamp(0.3 * end_len, 2.0, 9.0);
    cv.line(pb0.x + 1.0, pb0.y, pb0.x + ra + 3.0, pb0.y, "dim");
    angle_mark(cv, pb0, ra, 0.0, std::atan2(pa0.y - pb0.y, pa0.x - pb0.x),
               "SITA = " + value_text(val(d.com1.SITA), 2) + "\xC2\xB0");
    if (wings) {
      const double rw = std::clamp(0.4 * LW * s, 2.0, 9.0);
      cv.line(pa0.x + 1.0, pa0.y, pa0.x + rw + 3.0, pa0.y, "dim");
      // Labelled near the produced wall line: the wing itself fills most of
      // the angle.
      angle_mark(cv, pa0, rw, 0.0, std::atan2(sw, cw),
                 "WSITA = " + value_text(val(d.com1.WSITA), 2) + "\xC2\xB0", 0.12);
      angle_mark(cv, pb0, std::min(rw, 6.0), kPi, std::atan2(-sw, -cw), "WSITA");
    }
  }

  // Section points on the outer faces of the side walls, labelled inside
  // the box in the wall strips, or outside where the strips are too thin.
  {
    std::vector<std::pair<double, std::string>> side_a, side_b;
    std::vector<std::string> lost;
    for (const SectionPoint& p : section_points(d)) {
      if (!finite(p.x)) {
        lost.push_back(p.name);
        continue;
      }
      const Pt q = v.at(p.x, p.side_b ? B0 : 0.0);
      cv.circle(q.x, q.y, 0.9, "ptm");
      (p.side_b ? side_b : side_a).push_back({q.x, p.name});
    }
    // Where the oblique end leans over the label of the outermost point.
    const bool inside = t * s >= 3.0;
    const double tan_th = std::tan(th);
    const double lean = inside && tan_th > 0.05 ? 3.4 / tan_th : 0.0;
    // Inside the box: the label at the inner end starts there, the one at
    // the outer end ends there, clear of the oblique end.
    auto put = [&](const std::vector<std::pair<double, std::string>>& items, bool side_b) {
      auto anchor_of = [&](std::size_t i, std::size_t n, double x) -> std::pair<double, Anchor> {
        if (i + 1 == n && n > 1) return {x - 1.0 - (side_b ? 0.0 : lean), Anchor::kEnd};
        if (i == 0 && std::fabs(x - x0) < 0.5) return {x + 1.0, Anchor::kStart};
        return {x, Anchor::kMiddle};
      };
      for (const PlacedLabel& l : place_labels(items, 2.8, 2, anchor_of)) {
        const double into = 3.3 + 3.2 * l.row;  // baseline below a line
        const double onto = 1.1 + 3.2 * l.row;  // baseline above a line
        const double y =
            side_b ? (inside ? yb + into : yb - onto) : (inside ? ya - onto : ya + into);
        cv.text(l.at, y, l.text, "pt", l.anchor);
      }
    };
    put(side_a, false);
    put(side_b, true);
    if (!lost.empty()) {
      cv.text(area.x + 4.0, area.y + area.h - 12.0, "position of " + join(lost) + ": " + kNotFinite,
              "warn");
    }
  }

  // Scale bar, coordinate directions and the key to the shading.
  {
    const Axis bar = round_axis(0.0, 36.0 / s, 4);
    const double len = bar.hi * s > 45.0 ? (bar.hi - bar.step) : bar.hi;
    const int parts = static_cast<int>(std::lround(len / bar.step));
    const double bx = area.x + 5.0;
    const double by = area.y + area.h - 7.0;
    for (int i = 0; i < parts; ++i) {
      cv.rect(bx + i * bar.step * s, by, bar.step * s, 1.2, i % 2 ? "bar1" : "bar0");
    }
    cv.text(bx, by + 4.0, "0", "sm", Anchor::kMiddle);
    cv.text(bx + len * s, by + 4.0, tick_label(len, bar.step) + " m", "sm", Anchor::kMiddle);

    const double tx = bx + std::max(len * s, 20.0) + 12.0;
    const double ty = by + 2.5;
    cv.line(tx, ty, tx + 7.0, ty, "axis");
    cv.arrow({tx + 7.0, ty}, 1.0, 0.0, 1.4, 0.45);
    cv.line(tx, ty, tx, ty - 7.0, "axis");
    cv.arrow({tx, ty - 7.0}, 0.0, -1.0, 1.4, 0.45);
    cv.text(tx + 7.8, ty + 0.8, "x", "sm");
    cv.text(tx - 0.8, ty - 7.6, "y", "sm");
    cv.text(tx + 11.0, ty - 3.0, "x along the walls from the inner end (A1, B1 at x = 0)", "sm");
    cv.text(tx + 11.0, ty + 0.2, "y across from side A (0) to side B (B0)", "sm");

    const double kx = area.x + area.w - 62.0;
    cv.rect(kx, by - 1.6, 4.0, 2.6, "slope");
    cv.text(kx + 5.5, by + 0.6, "cover rising from 0 at the outer end", "sm");
    cv.text(kx + 5.5, by + 3.2, "to D at LA1 from it (embankment slope)", "sm");
  }
  cv.close();
}

// ---------------------------------------------------------------- horizontal pressure

// Maximal runs of consecutive finite values.
std::vector<std::pair<int, int>> finite_runs(const std::array<double, 9>& v) {
  std::vector<std::pair<int, int>> runs;
  int start = -1;
  for (int i = 0; i <= 9; ++i) {
    const bool ok = i < 9 && finite(v[i]);
    if (ok && start < 0) start = i;
    if (!ok && start >= 0) {
      runs.push_back({start, i - 1});
      start = -1;
    }
  }
  return runs;
}

void draw_horizontal_pressure(Canvas& cv, const Calculation& r, const std::vector<SectionPoint>& points,
                              Box area) {
  const double H0 = val(r.d.com2.H0);
  cv.open("horizontal-pressure");
  cv.text(area.x + 4.0, area.y + 5.5, "HORIZONTAL EARTH PRESSURE AT THE SECTION POINTS", "t3");
  cv.text(area.x + 122.0, area.y + 5.5,
          "kN/m\xC2\xB2 against the height z above the bottom of the box (m); "
          "nine rows at H0/8 \xC2\xB7 (i \xE2\x88\x92 1); all seven on one pressure scale",
          "t2");

  double lo = 0.0, hi = 0.0;
  for (const SectionPoint& p : points) {
    for (double x : p.py) {
      if (finite(x)) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  const Axis pa = round_axis(lo, hi, 4);
  const bool h_ok = finite(H0);
  const Axis za = round_axis(std::min(0.0, h_ok ? H0 : 0.0), std::max(0.0, h_ok ? H0 : 0.0), 4);

  const double w = area.w / static_cast<double>(points.size());
  const double ztop = area.y + 21.0;
  const double zbot = area.y + 71.0;
  auto zpage = [&](double z) { return zbot - (z - za.lo) / (za.hi - za.lo) * (zbot - ztop); };

  for (std::size_t k = 0; k < points.size(); ++k) {
    const SectionPoint& p = points[k];
    const double lx = area.x + w * static_cast<double>(k);
    const double px0 = lx + 11.0;
    const double px1 = lx + w - 4.0;
    auto ppage = [&](double v) { return px0 + (v - pa.lo) / (pa.hi - pa.lo) * (px1 - px0); };

    cv.open(std::string("horizontal-pressure-") + p.name);
    if (k > 0) {
      cv.line(lx, area.y + 8.5, lx, area.y + area.h - 1.5,
              p.side_b && !points[k - 1].side_b ? "axis" : "grid");
    }
    cv.text(lx + 3.0, area.y + 12.0, p.name, "pt");
    cv.text(lx + 3.0 + text_width(p.name, 2.8) + 2.0, area.y + 12.0,
            std::string(p.side_b ? "side B" : "side A") + ", table " + p.table_name, "sm");
    cv.text(lx + 3.0, area.y + 15.6,
            "x = " + value_text(p.x, 3) + " m, cover " + value_text(p.cover, 3) + " m", "sm");

    // Grid and axes.
    for (double i = std::round(pa.lo / pa.step); i <= std::round(pa.hi / pa.step); i += 1.0) {
      const double x = ppage(i * pa.step);
      cv.line(x, ztop, x, zbot, "grid");
      cv.line(x, zbot, x, zbot + 1.0, "tick");
      cv.text(x, zbot + 3.6, tick_label(i * pa.step, pa.step), "sm", Anchor::kMiddle);
    }
    cv.line(px0, zbot, px1, zbot, "axis");
    cv.text(px1, zbot + 6.6, "kN/m\xC2\xB2", "sm", Anchor::kEnd);
    for (double i = std::round(za.lo / za.step); i <= std::round(za.hi / za.step); i += 1.0) {
      const double y = zpage(i * za.step);
      cv.line(px0 - 1.0, y, px0, y, "tick");
      cv.text(px0 - 1.5, y + 0.8, tick_label(i * za.step, za.step), "sm", Anchor::kEnd);
    }
    cv.line(px0, zbot, px0, ztop, "axis");
    cv.text(px0 - 1.5, ztop - 2.0, "z (m)", "sm", Anchor::kEnd);

    // The diagram: filled between the wall and the pressure line.
    const double xw = ppage(0.0);
    std::array<double, 9> zrow{};
    for (int i = 0; i < 9; ++i) {
      zrow[i] = h_ok ? zpage(H0 / 8.0 * i) : zpage(za.lo + (za.hi - za.lo) / 8.0 * i);
    }
    for (const auto& [a, b] : finite_runs(p.py)) {
      std::vector<Pt> fill = {{xw, zrow[a]}};
      std::vector<Pt> edge;
      for (int i = a; i <= b; ++i) {
        fill.push_back({ppage(p.py[i]), zrow[i]});
        edge.push_back({ppage(p.py[i]), zrow[i]});
      }
      fill.push_back({xw, zrow[b]});
      cv.poly(fill, true, "hp");
      cv.poly(edge, false, "hpline");
      for (int i = a; i <= b; ++i) cv.line(xw, zrow[i], ppage(p.py[i]), zrow[i], "hatch");
    }
    cv.line(xw, zrow[0], xw, zrow[8], "wallsec");

    std::vector<int> bad;
    for (int i = 0; i < 9; ++i) {
      if (!finite(p.py[i])) {
        bad.push_back(i);
        cv.gap_mark(xw, zrow[i]);
      }
    }
    // Values at the top and the bottom of the wall.
    auto end_value = [&](int i, double dy) {
      const std::string txt = value_text(p.py[i], 2);
      if (!finite(p.py[i])) {
        cv.text(xw + 1.8, zrow[i] + dy, txt, "warn");
        return;
      }
      const double x = ppage(p.py[i]);
      if (x + 1.0 + text_width(txt, 2.2) > lx + w - 0.5) {
        cv.text(x - 1.0, zrow[i] + dy, txt, "val", Anchor::kEnd);
      } else {
        cv.text(x + 1.0, zrow[i] + dy, txt, "val");
      }
    };
    end_value(8, -0.9);
    end_value(0, -0.9);

    const std::string ke = std::string(p.ke_name) + " = " + value_text(p.ke, 4);
    cv.text(lx + 3.0, area.y + 80.0, ke, finite(p.ke) ? "t2b" : "warn");
    if (!bad.empty()) {
      std::string rows;
      if (bad.size() == 9) {
        rows = "all rows";
      } else {
        rows = bad.size() == 1 ? "row" : "rows";
        for (std::size_t i = 0; i < bad.size(); ++i) {
          rows += (i ? ", " : " ") + std::to_string(bad[i] + 1);
        }
      }
      cv.text(lx + 3.0, area.y + 84.2, rows + ": " + kNotFinite, "warn");
    }
    cv.close();
  }
  cv.close();
}

// ---------------------------------------------------------------- vertical pressure and reaction

void draw_side_chart(Canvas& cv, const std::vector<SectionPoint>& points, bool side_b,
                     const Axis& xa, const Axis& va, Box area) {
  const char* side = side_b ? "B" : "A";
  cv.open(std::string("vertical-pressure-side-") + side);
  cv.text(area.x + 4.0, area.y + 5.0,
          std::string("SIDE ") + side + ": VERTICAL EARTH PRESSURE AND BOTTOM-SLAB REACTION",
          "t2b");
  // Key.
  {
    const double kx = area.x + area.w - 78.0;
    const double ky = area.y + 4.2;
    cv.rect(kx, ky - 1.6, 5.0, 2.0, "pvfill");
    cv.line(kx, ky - 1.6, kx + 5.0, ky - 1.6, "pvline");
    cv.text(kx + 6.0, ky, "PV on the top slab", "sm");
    cv.line(kx + 34.0, ky - 0.6, kx + 39.0, ky - 0.6, "qline");
    cv.rect(kx + 35.9, ky - 1.5, 1.2, 1.2, "qm");
    cv.text(kx + 40.0, ky, "Q under the bottom slab", "sm");
  }
  const double px0 = area.x + 18.0;
  const double px1 = area.x + area.w - 6.0;
  const double py0 = area.y + 10.5;
  const double py1 = area.y + 35.0;
  auto X = [&](double x) { return px0 + (x - xa.lo) / (xa.hi - xa.lo) * (px1 - px0); };
  auto Y = [&](double v) { return py1 - (v - va.lo) / (va.hi - va.lo) * (py1 - py0); };

  for (double i = std::round(va.lo / va.step); i <= std::round(va.hi / va.step); i += 1.0) {
    const double y = Y(i * va.step);
    cv.line(px0, y, px1, y, "grid");
    cv.line(px0 - 1.0, y, px0, y, "tick");
    cv.text(px0 - 1.5, y + 0.8, tick_label(i * va.step, va.step), "sm", Anchor::kEnd);
  }
  cv.text(px0 - 1.5, py0 - 2.6, "kN/m\xC2\xB2", "sm", Anchor::kEnd);
  for (double i = std::round(xa.lo / xa.step); i <= std::round(xa.hi / xa.step); i += 1.0) {
    const double x = X(i * xa.step);
    cv.line(x, py1, x, py1 + 1.0, "tick");
    cv.text(x, py1 + 3.6, tick_label(i * xa.step, xa.step), "sm", Anchor::kMiddle);
  }
  cv.line(px0, py1, px1, py1, "axis");
  cv.line(px0, py0, px0, py1, "axis");
  cv.line(px0, Y(0.0), px1, Y(0.0), "axis");
  cv.text(px0 - 4.0, py1 + 3.6, "x (m)", "sm", Anchor::kEnd);

  struct Mark {
    double x, pv, q;
    const SectionPoint* p;
  };
  std::vector<Mark> marks;
  std::vector<std::string> lost;
  for (const SectionPoint& p : points) {
    if (p.side_b != side_b) continue;
    if (!finite(p.x)) {
      lost.push_back(std::string("x of ") + p.name);
      continue;
    }
    marks.push_back({p.x, p.pv, p.q, &p});
  }
  std::stable_sort(marks.begin(), marks.end(),
                   [](const Mark& a, const Mark& b) { return a.x < b.x; });

  for (const Mark& m : marks) cv.line(X(m.x), py0, X(m.x), py1, "grid");

  // A series drawn as lines between the section points, broken where a value
  // is not a finite number.
  auto series = [&](auto get, const char* line_cls, bool fill) {
    std::vector<Pt> run;
    auto flush = [&]() {
      if (run.size() >= 2) {
        if (fill) {
          std::vector<Pt> area_pts = {{run.front().x, Y(0.0)}};
          area_pts.insert(area_pts.end(), run.begin(), run.end());
          area_pts.push_back({run.back().x, Y(0.0)});
          cv.poly(area_pts, true, "pvfill");
        }
        cv.poly(run, false, line_cls);
      }
      run.clear();
    };
    for (const Mark& m : marks) {
      const double v = get(m);
      if (finite(v)) {
        run.push_back({X(m.x), Y(v)});
      } else {
        flush();
      }
    }
    flush();
  };
  series([](const Mark& m) { return m.pv; }, "pvline", true);
  series([](const Mark& m) { return m.q; }, "qline", false);

  // Value labels, each moved up or down by a line where it would cover one
  // already written.
  struct Rect {
    double x0, x1, y0, y1;
  };
  std::vector<Rect> taken;
  for (const Mark& m : marks) {
    const double x = X(m.x);
    const bool pv_high = !finite(m.q) || (finite(m.pv) && m.pv >= m.q);
    auto label = [&](double v, bool high) {
      const double y = Y(v);
      const std::string txt = value_text(v, 2);
      const double w = text_width(txt, 2.2);
      const bool left = x + 0.6 + w > area.x + area.w - 1.0;
      const double lx0 = left ? x - 0.6 - w : x + 0.6;
      double ly = high ? std::max(y - 1.3, py0 - 0.6) : std::min(y + 3.0, py1 - 0.4);
      for (double shift : {0.0, -2.5, 2.5, -5.0, 5.0, -7.5, 7.5}) {
        const double cand = ly + shift;
        const bool clear = std::none_of(taken.begin(), taken.end(), [&](const Rect& r) {
          return lx0 < r.x1 && lx0 + w > r.x0 && cand - 2.0 < r.y1 && cand > r.y0;
        });
        if (clear && cand > area.y + 6.5 && cand < py1 + 0.5) {
          ly = cand;
          break;
        }
      }
      taken.push_back({lx0, lx0 + w, ly - 2.0, ly});
      cv.text(left ? x - 0.6 : x + 0.6, ly, txt, "val", left ? Anchor::kEnd : Anchor::kStart);
    };
    if (finite(m.pv)) {
      cv.circle(x, Y(m.pv), 0.7, "pvm");
      label(m.pv, pv_high);
    } else {
      cv.gap_mark(x, Y(0.0));
      lost.push_back(m.p->pv_name);
    }
    if (finite(m.q)) {
      cv.rect(x - 0.6, Y(m.q) - 0.6, 1.2, 1.2, "qm");
      label(m.q, !pv_high);
    } else {
      cv.gap_mark(x, Y(0.0));
      lost.push_back(m.p->q_name);
    }
  }

  std::vector<std::pair<double, std::string>> names;
  for (const Mark& m : marks) names.push_back({X(m.x), m.p->name});
  for (const PlacedLabel& l : place_labels(names, 2.8, 2, centred)) {
    cv.text(l.at, py1 + 7.6 + 3.0 * l.row, l.text, "pt", l.anchor);
  }
  if (!lost.empty()) {
    cv.text(px0, py1 + 12.4, join(lost) + ": " + kNotFinite, "warn");
  }
  cv.close();
}

void draw_vertical(Canvas& cv, const std::vector<SectionPoint>& points, Box area) {
  double xlo = 0.0, xhi = 0.0, vlo = 0.0, vhi = 0.0;
  for (const SectionPoint& p : points) {
    if (finite(p.x)) {
      xlo = std::min(xlo, p.x);
      xhi = std::max(xhi, p.x);
    }
    for (double v : {p.pv, p.q}) {
      if (finite(v)) {
        vlo = std::min(vlo, v);
        vhi = std::max(vhi, v);
      }
    }
  }
  const Axis xa = round_axis(xlo, xhi, 8);
  const Axis va = round_axis(vlo, vhi, 3);
  cv.open("vertical-pressure");
  const double h = area.h / 2.0;
  draw_side_chart(cv, points, false, xa, va, {area.x, area.y, area.w, h});
  cv.line(area.x, area.y + h, area.x + area.w, area.y + h, "grid");
  draw_side_chart(cv, points, true, xa, va, {area.x, area.y + h, area.w, h});
  cv.close();
}

// ---------------------------------------------------------------- skew stop

void draw_skew_stop(Canvas& cv, const Calculation& r, Box area) {
  const Design& d = r.d;
  cv.open("skew-stop");
  const double cx = area.x + area.w / 2.0;
  const double cy = area.y + area.h / 2.0;
  cv.text(cx, cy - 8.0, "NO DRAWING POSSIBLE", "bigwarn", Anchor::kMiddle);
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

std::string culvert_svg(const Calculation& result) {
  Canvas cv;
  std::string title(result.title.data(), result.title.size());
  const auto last = title.find_last_not_of(' ');
  title.erase(last == std::string::npos ? 0 : last + 1);

  cv.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
  cv.raw(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"420mm\" "
      "height=\"297mm\" viewBox=\"0 0 420 297\">\n");
  cv.raw("<title>Skew box culvert: " + xml_text(title) + "</title>\n");
  cv.raw(
      "<desc>Plan, horizontal earth pressure at the seven section points, vertical earth "
      "pressure and bottom-slab reaction. Lengths in m, pressures in kN/m&#178;.</desc>\n");
  cv.raw(kStyle);
  cv.rect(0.0, 0.0, kPageW, kPageH, "sheet");

  const bool stopped = result.outcome == Outcome::kSkewStop;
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

  draw_title_block(cv, result, !stopped && any_non_finite(result, points));
  if (stopped) {
    draw_main_data(cv, result, {5.0, 19.0, 215.0, 85.0});
    draw_skew_stop(cv, result, {5.0, 104.0, kPageW - 10.0, 188.0});
  } else {
    draw_plan(cv, result, {5.0, 19.0, 195.0, 183.0});
    draw_main_data(cv, result, {200.0, 19.0, 215.0, 85.0});
    draw_vertical(cv, points, {200.0, 104.0, 215.0, 98.0});
    draw_horizontal_pressure(cv, result, points, {5.0, 202.0, kPageW - 10.0, 90.0});
  }
  cv.raw("</svg>\n");
  return cv.str();
}

}  // namespace truv
