// The drawing's primitives: points and boxes on the page, the SVG text being
// written, the widths of text in the faces the sheet names, and the way
// numbers are printed.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/svg.hpp"
#include "run/truv.hpp"

namespace truv {
namespace drawing {

inline constexpr double kPageW = 420.0;
inline constexpr double kPageH = 297.0;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr const char* kNotFinite = "not a finite number";

inline bool finite(double v) { return std::isfinite(v); }

inline double val(Real r) { return static_cast<double>(r.f()); }

struct Pt {
  double x, y;
};

struct Box {
  double x, y, w, h;
};

enum class Anchor { kStart, kMiddle, kEnd };

// Fixed-point text of a page coordinate from the exact binary value.
std::string fixed_text(double v, int decimals);

std::string scientific_text(double v, int precision);

// An axis-aligned box on the page: x0 <= x1 left to right, y0 <= y1 top to
// bottom.
struct Rect {
  double x0, y0, x1, y1;
};

// The face a text class of the style sheet names.
struct Face {
  double size;  // mm
  bool bold;
  bool mono;
};
Face face_of(std::string_view cls);

// The advance widths in thousandths of an em of ' ' to '~' in the standard
// PDF fonts Helvetica and Helvetica-Bold, which the calculation book sets
// the sheet in (their Adobe font metrics).
extern const unsigned short kHelveticaWidth[95];
extern const unsigned short kHelveticaBoldWidth[95];

// The advance width of text on the page, and the box it takes when written
// at (x, y) with `anchor`: from the ascenders to the descenders.
double text_width(std::string_view s, Face face);
Rect text_rect(double x, double y, std::string_view s, Face face, Anchor anchor);
inline double text_width(std::string_view s, const char* cls) { return text_width(s, face_of(cls)); }

// A value as printed in labels and tables: `decimals` fixed decimals, or
// four significant digits in scientific notation when fixed point would hide
// the value or be unreadably long.
std::string value_text(double v, int decimals);

using svg_internal::Axis;
using svg_internal::kAscent;
using svg_internal::kDescent;
using svg_internal::round_axis;
using svg_internal::tick_label;
using svg_internal::xml_text;


// One thing drawn on the sheet, kept so that a second backend (the PDF
// page) draws the same sheet and the label placement can keep clear of
// every stroke already drawn.
struct Item {
  enum class Kind { kLine, kRect, kCircle, kPoly, kText, kOpen, kClose };
  Kind kind;
  std::string cls{};     // the style class (the group id for kOpen)
  std::vector<Pt> pts{}; // line: its ends; rect: corner, size; circle: centre, (r, 0)
  bool closed = false;   // poly
  std::string text{};    // text: raw bytes
  Anchor anchor = Anchor::kStart;
  bool keep_blanks = false;
};

// The sheet being drawn: its SVG text, and the same drawing as a list of
// items.  Every coordinate passes through `num`, which writes a fixed number
// of decimals and never lets a non-finite value out; the items keep the
// values as written, so that both outputs show the same sheet.
class Canvas {
 public:
  static std::string num(double v) {
    if (!finite(v)) v = 0.0;
    v = std::clamp(v, -1000.0, 1000.0);
    return fixed_text(v, 2);
  }
  // The value `num` writes.
  static double as_written(double v) {
    if (!finite(v)) v = 0.0;
    return std::round(std::clamp(v, -1000.0, 1000.0) * 100.0) / 100.0;
  }

  void raw(std::string_view s) { out_ += s; }

  void open(std::string_view id) {
    out_ += "<g id=\"";
    out_ += id;
    out_ += "\">\n";
    items_.push_back({Item::Kind::kOpen, std::string(id), {}});
  }
  void close() {
    out_ += "</g>\n";
    items_.push_back({Item::Kind::kClose, {}, {}});
  }

  void line(double x1, double y1, double x2, double y2, std::string_view cls) {
    out_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
            num(y2) + "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
    items_.push_back({Item::Kind::kLine, std::string(cls), {pt(x1, y1), pt(x2, y2)}});
  }

  void rect(double x, double y, double w, double h, std::string_view cls) {
    out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(std::max(w, 0.0)) +
            "\" height=\"" + num(std::max(h, 0.0)) + "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
    items_.push_back(
        {Item::Kind::kRect, std::string(cls), {pt(x, y), pt(std::max(w, 0.0), std::max(h, 0.0))}});
  }

  void circle(double cx, double cy, double r, std::string_view cls) {
    out_ += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
    items_.push_back({Item::Kind::kCircle, std::string(cls), {pt(cx, cy), pt(r, 0.0)}});
  }

  void poly(const std::vector<Pt>& pts, bool closed, std::string_view cls) {
    if (pts.size() < 2) return;
    out_ += closed ? "<polygon points=\"" : "<polyline points=\"";
    Item item{Item::Kind::kPoly, std::string(cls), {}, closed};
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i) out_ += ' ';
      out_ += num(pts[i].x) + "," + num(pts[i].y);
      item.pts.push_back(pt(pts[i].x, pts[i].y));
    }
    out_ += "\" class=\"";
    out_ += cls;
    out_ += "\"/>\n";
    items_.push_back(std::move(item));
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
    items_.push_back({Item::Kind::kText, std::string(cls), {pt(x, y)}, false, std::string(txt), anchor});
  }

  // Text whose runs of blanks are kept as they are (a viewer otherwise
  // collapses them to one).
  void text_with_blanks(double x, double y, std::string_view txt, std::string_view cls) {
    out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" class=\"";
    out_ += cls;
    out_ += "\" xml:space=\"preserve\">";
    out_ += xml_text(txt);
    out_ += "</text>\n";
    items_.push_back({Item::Kind::kText, std::string(cls), {pt(x, y)}, false, std::string(txt),
                      Anchor::kStart, true});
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
  const std::vector<Item>& items() const { return items_; }

 private:
  static Pt pt(double x, double y) { return {as_written(x), as_written(y)}; }

  std::string out_;
  std::vector<Item> items_;
};

// The style sheet of the sheet: the faces, sizes and strokes of every class.
extern const char* const kStyle;

// Joins names with ", ".
std::string join(const std::vector<std::string>& names);

}  // namespace drawing
}  // namespace truv
