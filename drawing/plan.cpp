#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "drawing/canvas.hpp"
#include "drawing/layout.hpp"
#include "drawing/parts.hpp"

namespace truv {
namespace drawing {
namespace {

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

// A label waiting for its place: it is placed once every line of the
// plan is drawn, so that it can keep clear of all of them.
struct Pending {
  std::string text;
  const char* cls;
  std::vector<Spot> spots;
  Pt from;  // the point a leader line comes from
  // A dimension text beside its arrows: the dimension line is continued
  // to it from `line_end` at the height `line_y`, for the spots with index
  // `beside_from` on.
  int beside_from = 1 << 20;
  double line_y = 0.0;
  double x1 = 0.0, x2 = 0.0;
};

// A dimension along the page x direction at page height `y`, from the
// features at page height `from`: its lines drawn and registered, its text
// given the spots between the arrows (where it fits) and then beside them.
Pending dim_horizontal(Canvas& cv, Layout& lay, double x1, double x2, double y, double from,
                       const std::string& label, bool label_above) {
  if (x2 < x1) std::swap(x1, x2);
  const double dir = y > from ? 1.0 : -1.0;
  for (double x : {x1, x2}) {
    cv.line(x, from + dir * 1.0, x, y + dir * 1.2, "dim");
    lay.segment({x, from + dir * 1.0}, {x, y + dir * 1.2});
  }
  cv.line(x1, y, x2, y, "dim");
  lay.segment({x1, y}, {x2, y});
  if (x2 - x1 > 0.5) {
    cv.arrow({x1, y}, -1.0, 0.0);
    cv.arrow({x2, y}, 1.0, 0.0);
  }
  const Face face = face_of("lab");
  const double w = text_width(label, face);
  const double ty = label_above ? y - 0.9 : y + 0.9 + svg_internal::kAscent * face.size;
  Pending p{label, "lab", {}, {(x1 + x2) / 2.0, y}};
  const double room = x2 - x1 - w - 1.0;
  if (room >= 0.0) {
    const double mid = (x1 + x2) / 2.0;
    for (double shift : {0.0, -0.25, 0.25, -0.5, 0.5}) {
      p.spots.push_back({mid + shift * room, ty, Anchor::kMiddle});
    }
  }
  // Beside the arrows, on the dimension line produced.
  const double on_line = y + (svg_internal::kAscent - svg_internal::kDescent) / 2.0 * face.size;
  p.beside_from = static_cast<int>(p.spots.size());
  p.spots.push_back({x2 + 3.0, on_line, Anchor::kStart});
  p.spots.push_back({x1 - 3.0, on_line, Anchor::kEnd});
  p.spots.push_back({x2 + 6.0, on_line, Anchor::kStart});
  p.spots.push_back({x1 - 6.0, on_line, Anchor::kEnd});
  p.line_y = y;
  p.x1 = x1;
  p.x2 = x2;
  return p;
}

void place_pending(Canvas& cv, Layout& lay, const Pending& p) {
  const int at = lay.place(p.text, p.cls, p.spots, &p.from);
  if (at >= p.beside_from) {
    const Spot& s = p.spots[static_cast<std::size_t>(at)];
    const bool right = s.anchor == Anchor::kStart;
    const double a = right ? p.x2 : p.x1;
    const double b = right ? s.x - 0.6 : s.x + 0.6;
    cv.line(a, p.line_y, b, p.line_y, "dim");
    lay.segment({a, p.line_y}, {b, p.line_y});
  }
}

// The anchor and baseline that put text on the `dir` side of the point p,
// clear of it by `gap`.
Spot beside_point(Pt p, Pt dir, double gap, Face face) {
  const double x = p.x + dir.x * gap;
  const double y = p.y + dir.y * gap;
  const Anchor anchor = dir.x > 0.35 ? Anchor::kStart : dir.x < -0.35 ? Anchor::kEnd : Anchor::kMiddle;
  const double asc = svg_internal::kAscent * face.size;
  const double desc = svg_internal::kDescent * face.size;
  double baseline = y + (asc - desc) / 2.0;
  if (dir.y > 0.35) baseline = y + asc;
  if (dir.y < -0.35) baseline = y - desc;
  return {x, baseline, anchor};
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

// An angle from page direction a1 to a2 about c: the arc drawn and
// registered, its label given spots outside the arc, the first at the
// fraction `at` of the sweep.
Pending angle_mark(Canvas& cv, Layout& lay, Pt c, double r, double a1, double a2,
                   const std::string& label, double at = 0.5) {
  const double sweep = turn(a1, a2);
  const std::vector<Pt> pts = arc(c, r, a1, sweep);
  cv.poly(pts, false, "dim");
  lay.polyline(pts, false);
  const Face face = face_of("lab");
  const double mid = a1 + sweep * at;
  Pending p{label, "lab", {}, {c.x + r * std::cos(mid), c.y + r * std::sin(mid)}};
  for (double gap : {1.2, 3.0}) {
    for (double f : {at, 0.5, 0.25, 0.75, 0.1, 0.9}) {
      const double a = a1 + sweep * f;
      const Pt dir{std::cos(a), std::sin(a)};
      p.spots.push_back(beside_point({c.x + r * dir.x, c.y + r * dir.y}, dir, gap, face));
    }
  }
  return p;
}

// The plan's model geometry and where it stands on the page: what every
// piece of the plan is drawn from.
struct PlanFrame {
  const Calculation* r = nullptr;
  Box area{};
  double LA = 0.0, LB = 0.0, B0 = 0.0, T3 = 0.0, LW = 0.0, LA1 = 0.0, LB11 = 0.0, D = 0.0;
  double wth = 0.0;          // WSITA, radians
  double cw = 0.0, sw = 0.0; // its cosine and sine
  double t = 0.0;            // the wing thickness drawn
  bool wings = false;
  Pt a0{}, b0{};             // the outer corners
  Pt ua{}, ub{}, nm{};       // along each wing, and across both towards the mouth
  std::vector<Pt> wing_a{}, wing_b{};
  std::string b0_text{};
  double scale_n = 0.0;      // the scale 1:N
  double s = 0.0;            // mm on the page per m
  double tier1_b = 0.0;      // the height of the first dimension tier above side B
  PlanView v{0.0, 0.0, 1.0};
  Pt pa0{}, pb0{};           // the outer corners on the page
  double ya = 0.0, yb = 0.0, x0 = 0.0;  // the page lines of sides A and B and of the inner end
  bool roomy = false;        // large enough on the page for names inside the box
};

// The names of the quantities the plan cannot be drawn without when they
// are not finite numbers.
std::vector<std::string> missing_for_plan(const Design& d) {
  std::vector<std::string> missing;
  const std::pair<const char*, double> needed[] = {
      {"LA", val(d.com3.LA)}, {"LB", val(d.com3.LB)},       {"B0", val(d.com2.B0)},
      {"T3", val(d.com2.T3)}, {"LW", val(d.com3.LW)},       {"SITA", val(d.com1.SITAR)},
      {"WSITA", val(d.com1.WSITAR)}};
  for (const auto& [name, v] : needed) {
    if (!finite(v)) missing.push_back(name);
  }
  return missing;
}

// The wing walls in the model and the largest usual scale at which the plan
// with its dimensions fits the panel; false when none does.
bool fit_plan(PlanFrame& f) {
  const Design& d = f.r->d;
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
  f.wings = f.LW > 0.0;
  f.cw = std::cos(f.wth);
  f.sw = std::sin(f.wth);
  f.a0 = {f.LA, 0.0};
  f.b0 = {f.LB, f.B0};
  f.ua = {f.cw, -f.sw};
  f.ub = {-f.cw, f.sw};
  f.nm = {f.sw, f.cw};
  f.t = std::max(f.T3, 0.0);
  auto band = [&](Pt root, Pt u) {
    return std::vector<Pt>{root,
                           {root.x + f.LW * u.x, root.y + f.LW * u.y},
                           {root.x + f.LW * u.x + f.t * f.nm.x, root.y + f.LW * u.y + f.t * f.nm.y},
                           {root.x + f.t * f.nm.x, root.y + f.t * f.nm.y}};
  };
  if (f.wings) {
    f.wing_a = band(f.a0, f.ua);
    f.wing_b = band(f.b0, f.ub);
  }
  double xmin = std::min({0.0, f.LA, f.LB});
  double xmax = std::max({0.0, f.LA, f.LB});
  double ymin = 0.0;
  double ymax = f.B0;
  for (const auto* w : {&f.wing_a, &f.wing_b}) {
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
  f.b0_text = "B0 = " + value_text(f.B0, 3);
  const double left_room = 12.0 + text_width(f.b0_text, "lab");
  const double angle_room =
      12.0 + text_width("WSITA = " + value_text(val(d.com1.WSITA), 2) + "\xC2\xB0", "lab");
  auto tier1_b = [&](double s) { return std::max(11.0, (ymax - f.B0) * s + 4.0); };
  auto need_w = [&](double s) {
    return left_room + std::max({(xmax - xmin) * s + 4.0, (f.LA - xmin) * s + angle_room,
                                 (f.LB - xmin) * s + angle_room});
  };
  auto below = [&](double s) { return std::max(24.0, -ymin * s + 6.0); };
  auto above = [&](double s) { return tier1_b(s) + 7.5 + 5.0; };
  auto need_h = [&](double s) { return below(s) + f.B0 * s + above(s); };

  // The largest usual scale (1:N with N = 1, 1.25, 1.5, 2, 2.5, 3, 4, 5 or
  // 7.5 x 10^k) at which all of it fits the panel above the scale bar.
  const Box draw{f.area.x + 2.0, f.area.y + 9.0, f.area.w - 4.0, f.area.h - 25.0};
  f.scale_n = 0.0;
  for (int k = 1; k <= 15 && f.scale_n == 0.0; ++k) {
    for (double m : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 7.5}) {
      const double n = m * std::pow(10.0, k);
      const double s = 1000.0 / n;
      if (need_w(s) <= draw.w && need_h(s) <= draw.h) {
        f.scale_n = n;
        break;
      }
    }
  }
  if (f.scale_n == 0.0) return false;
  const double s = 1000.0 / f.scale_n;
  f.s = s;
  f.tier1_b = tier1_b(s);
  // Centred in the room left.
  const double left = draw.x + (draw.w - need_w(s)) / 2.0 + left_room - xmin * s;
  const double top = draw.y + (draw.h - need_h(s)) / 2.0 + above(s);
  f.v = PlanView(left, top + f.B0 * s, s);
  f.pa0 = f.v.at(f.a0);
  f.pb0 = f.v.at(f.b0);
  f.ya = f.v.at(0.0, 0.0).y;
  f.yb = f.v.at(0.0, f.B0).y;
  f.x0 = f.v.at(0.0, 0.0).x;
  f.roomy = f.B0 * s >= 30.0 && std::min(f.LA, f.LB) * s >= 45.0;
  return true;
}

std::vector<Pt> on_page(const PlanFrame& f, const std::vector<Pt>& pts) {
  std::vector<Pt> out;
  for (const Pt& p : pts) out.push_back(f.v.at(p));
  return out;
}

// The cover zone: shaded under the rising cover next to the outer end, and
// the line along which the cover reaches D, LA1 from the outer ends.
struct CoverLine {
  bool known;  // LA1 is a finite number
  bool drawn;
  Pt c1, c2;   // its ends on the page
};

void shade_cover_zone(Canvas& cv, const PlanFrame& f) {
  if (finite(f.LA1) && f.LA1 > 0.0) {
    cv.poly(on_page(f, clip_inner_end({{f.LA - f.LA1, 0.0}, f.a0, f.b0, {f.LB - f.LA1, f.B0}})),
            true, "slope");
  }
}

CoverLine draw_cover_line(Canvas& cv, const PlanFrame& f) {
  CoverLine c{finite(f.LA1), false, {}, {}};
  std::vector<Pt> seg = {{f.LA - f.LA1, 0.0}, {f.LB - f.LA1, f.B0}};
  c.drawn = c.known && f.LA1 > 0.0 && f.LA1 < f.LA;
  if (c.known && seg[1].x < 0.0 && seg[0].x >= 0.0) {
    const double k = seg[0].x / (seg[0].x - seg[1].x);
    seg[1] = {0.0, k * f.B0};
  }
  c.c1 = f.v.at(seg[0]);
  c.c2 = f.v.at(seg[1]);
  if (c.drawn) cv.line(c.c1.x, c.c1.y, c.c2.x, c.c2.y, "cover");
  return c;
}

// The top slab, the inner faces of the side walls hidden under it, the
// centre lines where the box is large enough, and the side walls with the
// oblique outer end.
void draw_outline(Canvas& cv, const PlanFrame& f) {
  cv.poly(on_page(f, {{0.0, 0.0}, f.a0, f.b0, {0.0, f.B0}}), true, "slab");
  shade_cover_zone(cv, f);
  const double t = f.t;
  const bool thin = 2.0 * t < f.B0;
  auto end_x = [&](double y) { return f.LA + (f.LB - f.LA) * y / f.B0; };
  if (t > 0.0 && thin) {
    const Pt p1 = f.v.at(0.0, t), p2 = f.v.at(end_x(t), t);
    const Pt p3 = f.v.at(0.0, f.B0 - t), p4 = f.v.at(end_x(f.B0 - t), f.B0 - t);
    cv.line(p1.x, p1.y, p2.x, p2.y, "hidden");
    cv.line(p3.x, p3.y, p4.x, p4.y, "hidden");
  }
  if (f.roomy) {
    const Pt c1 = f.v.at(0.0, f.B0 / 2.0);
    const Pt c2 = f.v.at(std::max(f.LA, f.LB), f.B0 / 2.0);
    cv.line(c1.x - 4.0, c1.y, c2.x + 8.0, c2.y, "centre");
    cv.line(f.x0, f.ya + 3.0, f.x0, f.yb - 3.0, "centre");
  }
  cv.poly({f.v.at(0.0, 0.0), f.pa0, f.pb0, f.v.at(0.0, f.B0)}, false, "wall");
}

void draw_wings(Canvas& cv, const PlanFrame& f) {
  if (!f.wings) return;
  for (const auto* w : {&f.wing_a, &f.wing_b}) cv.poly(on_page(f, *w), true, "wing");
}

// The section points on the outer faces of the side walls, with the names
// to be placed along each side; `lost` gathers those without a position.
struct PointNames {
  std::vector<std::pair<double, std::string>> side_a, side_b;
  std::vector<std::string> lost;
};

PointNames draw_section_points(Canvas& cv, Layout& lay, const PlanFrame& f) {
  PointNames names;
  for (const SectionPoint& p : section_points(f.r->d)) {
    if (!finite(p.x)) {
      names.lost.push_back(p.name);
      continue;
    }
    const Pt q = f.v.at(p.x, p.side_b ? f.B0 : 0.0);
    cv.circle(q.x, q.y, 0.9, "ptm");
    lay.block({q.x - 1.0, q.y - 1.0, q.x + 1.0, q.y + 1.0});
    (p.side_b ? names.side_b : names.side_a).push_back({q.x, p.name});
  }
  return names;
}

// Dimensions: side A below, side B above, B0 on the left; their lines
// drawn, their texts waiting.
std::vector<Pending> draw_dimensions(Canvas& cv, Layout& lay, const PlanFrame& f,
                                     const CoverLine& cover) {
  const Design& d = f.r->d;
  const double ya = f.ya, yb = f.yb, x0 = f.x0;
  std::vector<Pending> dims;
  if (cover.drawn) {
    const double xc = f.v.at(f.LA - f.LA1, 0.0).x;
    dims.push_back(dim_horizontal(cv, lay, xc, f.pa0.x, ya + 10.0, ya,
                                  "LA1 = " + value_text(f.LA1, 3), false));
    dims.push_back(dim_horizontal(cv, lay, x0, xc, ya + 10.0, ya,
                                  "LA2 = " + value_text(val(d.com3.LA2), 3), false));
  } else if (cover.known && f.LA1 >= f.LA) {
    dims.push_back(dim_horizontal(cv, lay, x0, f.pa0.x, ya + 10.0, ya,
                                  "LA1 = " + value_text(f.LA1, 3), false));
  }
  dims.push_back(
      dim_horizontal(cv, lay, x0, f.pa0.x, ya + 17.5, ya, "LA = " + value_text(f.LA, 3), false));
  const double t1 = f.tier1_b;
  if (finite(f.LB11) && f.LB11 > 0.0) {
    const double xc = f.v.at(f.LB - f.LB11, 0.0).x;
    dims.push_back(dim_horizontal(cv, lay, xc, f.pb0.x, yb - t1, yb,
                                  "LB11 = " + value_text(f.LB11, 3), true));
  }
  dims.push_back(dim_horizontal(cv, lay, x0, f.pb0.x, yb - t1 - 7.5, yb,
                                "LB = " + value_text(f.LB, 3), true));
  const double xd = x0 - 9.0;
  cv.line(x0 - 1.0, ya, xd - 1.2, ya, "dim");
  cv.line(x0 - 1.0, yb, xd - 1.2, yb, "dim");
  cv.line(xd, ya, xd, yb, "dim");
  cv.arrow({xd, ya}, 0.0, 1.0);
  cv.arrow({xd, yb}, 0.0, -1.0);
  const Face lab = face_of("lab");
  const double mid = (ya + yb) / 2.0;
  Pending b0p{f.b0_text, "lab", {}, {xd, mid}};
  for (double dy : {0.0, -3.0, 3.0, -6.0, 6.0}) {
    b0p.spots.push_back(beside_point({xd, mid + dy}, {-1.0, 0.0}, 1.2, lab));
  }
  dims.push_back(b0p);
  return dims;
}

// Angles.  The skew angle at B0, from side wall B produced down to the
// outer end (the angle the end makes with the walls inside the box at A0);
// the wing-wall angle at A0, from side wall A produced to its wing, and at
// B0, from side wall B to its wing.
std::vector<Pending> draw_angles(Canvas& cv, Layout& lay, const PlanFrame& f) {
  const Design& d = f.r->d;
  const Pt pa0 = f.pa0, pb0 = f.pb0;
  std::vector<Pending> angles;
  const double end_len = std::hypot(pb0.x - pa0.x, pb0.y - pa0.y);
  const double ra = std::clamp(0.3 * end_len, 2.0, 9.0);
  cv.line(pb0.x + 1.0, pb0.y, pb0.x + ra + 3.0, pb0.y, "dim");
  angles.push_back(angle_mark(cv, lay, pb0, ra, 0.0, std::atan2(pa0.y - pb0.y, pa0.x - pb0.x),
                              "SITA = " + value_text(val(d.com1.SITA), 2) + "\xC2\xB0"));
  if (f.wings) {
    const double rw = std::clamp(0.4 * f.LW * f.s, 2.0, 9.0);
    cv.line(pa0.x + 1.0, pa0.y, pa0.x + rw + 3.0, pa0.y, "dim");
    // Labelled near the produced wall line: the wing itself fills most of
    // the angle.
    angles.push_back(angle_mark(cv, lay, pa0, rw, 0.0, std::atan2(f.sw, f.cw),
                                "WSITA = " + value_text(val(d.com1.WSITA), 2) + "\xC2\xB0", 0.12));
    angles.push_back(
        angle_mark(cv, lay, pb0, std::min(rw, 6.0), kPi, std::atan2(-f.sw, -f.cw), "WSITA"));
  }
  return angles;
}

// The scale bar, the coordinate directions and the key to the shading.
void draw_legend(Canvas& cv, Layout& lay, const PlanFrame& f) {
  const Box area = f.area;
  const double s = f.s;
  const Axis bar = round_axis(0.0, 36.0 / s, 4);
  const double len = bar.hi * s > 45.0 ? (bar.hi - bar.step) : bar.hi;
  const int parts = static_cast<int>(std::lround(len / bar.step));
  const double bx = area.x + 5.0;
  const double by = area.y + area.h - 7.0;
  for (int i = 0; i < parts; ++i) {
    cv.rect(bx + i * bar.step * s, by, bar.step * s, 1.2, i % 2 ? "bar1" : "bar0");
  }
  lay.block({bx, by, bx + len * s, by + 1.2});
  lay.fixed(bx, by + 4.0, "0", "sm", Anchor::kMiddle);
  lay.fixed(bx + len * s, by + 4.0, tick_label(len, bar.step) + " m", "sm", Anchor::kMiddle);

  const double tx = bx + std::max(len * s, 20.0) + 12.0;
  const char* note_x = "x along the walls from the inner end (A1, B1 at x = 0)";
  const double ty = by + 2.5;
  cv.line(tx, ty, tx + 7.0, ty, "axis");
  cv.arrow({tx + 7.0, ty}, 1.0, 0.0, 1.4, 0.45);
  cv.line(tx, ty, tx, ty - 7.0, "axis");
  cv.arrow({tx, ty - 7.0}, 0.0, -1.0, 1.4, 0.45);
  lay.block({tx - 0.5, ty - 7.0, tx + 7.0, ty + 0.5});
  lay.fixed(tx + 7.8, ty + 0.8, "x", "sm");
  lay.fixed(tx - 0.8, ty - 7.6, "y", "sm");
  lay.fixed(tx + 11.0, ty - 3.0, note_x, "sm");
  lay.fixed(tx + 11.0, ty + 0.2, "y across from side A (0) to side B (B0)", "sm");

  // The key beside the coordinate notes, or above them at the right where
  // the two would meet.
  const char* key1 = "cover rising from 0 at the outer end";
  const char* key2 = "to D at LA1 from it (embankment slope)";
  const double key_w = 5.5 + std::max(text_width(key1, "sm"), text_width(key2, "sm"));
  const double kx = area.x + area.w - 3.0 - key_w;
  const double ky = tx + 11.0 + text_width(note_x, "sm") + 3.0 <= kx ? by : by - 6.0;
  cv.rect(kx, ky - 1.6, 4.0, 2.6, "slope");
  lay.fixed(kx + 5.5, ky + 0.6, key1, "sm");
  lay.fixed(kx + 5.5, ky + 3.2, key2, "sm");
}

// The section-point names along each side, on the outside of the wall or,
// where the wall is thick enough on the page, inside it; moved aside or a
// row further where they meet, and failing that set off with a leader.
void place_point_names(Layout& lay, const PlanFrame& f, const PointNames& names) {
  const Face pt = face_of("pt");
  const bool inside_ok = f.t * f.s >= 3.0;
  auto put = [&](const std::vector<std::pair<double, std::string>>& items, bool on_b) {
    const double yl = on_b ? f.yb : f.ya;
    const double in_dir = on_b ? 1.0 : -1.0;  // page y into the box
    const std::vector<PlacedLabel> merged = place_labels(items, "pt", 1, centred);
    for (std::size_t i = 0; i < merged.size(); ++i) {
      const PlacedLabel& l = merged[i];
      const bool inner = std::fabs(l.x - f.x0) < 0.5;
      const bool outer = i + 1 == merged.size() && merged.size() > 1;
      std::vector<Anchor> order = {Anchor::kMiddle, Anchor::kEnd, Anchor::kStart};
      if (inner) order = {Anchor::kStart, Anchor::kMiddle, Anchor::kEnd};
      if (outer) order = {Anchor::kEnd, Anchor::kMiddle, Anchor::kStart};
      std::vector<Spot> spots;
      for (int row = 0; row < 2; ++row) {
        for (double side : {in_dir, -in_dir}) {
          if (side == in_dir && !inside_ok) continue;
          const Pt dir{0.0, side};
          const Spot base = beside_point({l.x, yl + side * 3.2 * row}, dir, 1.1, pt);
          for (Anchor a : order) {
            const double dx = a == Anchor::kStart ? 1.2 : a == Anchor::kEnd ? -1.2 : 0.0;
            spots.push_back({l.x + dx, base.y, a});
          }
        }
      }
      const Pt from{l.x, yl};
      lay.place(l.text, "pt", spots, &from);
    }
  };
  put(names.side_a, false);
  put(names.side_b, true);
}

// The length along each wing, beside it on its mouth side or else on its
// earth side.
void place_wing_lengths(Layout& lay, const PlanFrame& f) {
  if (!f.wings) return;
  const Face lab = face_of("lab");
  const std::string lw = "LW = " + value_text(f.LW, 3);
  const Pt np{f.sw, -f.cw};  // the mouth side on the page
  for (const auto& [root, u] : {std::pair{f.a0, f.ua}, std::pair{f.b0, f.ub}}) {
    std::vector<Spot> spots;
    for (double extra : {0.0, 2.5}) {
      for (double k : {0.5, 0.35, 0.65, 0.2, 0.8}) {
        const Pt m = f.v.at(root.x + f.LW * k * u.x, root.y + f.LW * k * u.y);
        spots.push_back(beside_point(m, np, f.t * f.s + 1.2 + extra, lab));
        spots.push_back(beside_point(m, {-np.x, -np.y}, 1.2 + extra, lab));
      }
    }
    const Pt from = f.v.at(root.x + f.LW / 2.0 * u.x + f.t / 2.0 * f.nm.x,
                           root.y + f.LW / 2.0 * u.y + f.t / 2.0 * f.nm.y);
    lay.place(lw, "lab", spots, &from);
  }
}

// The notes: on the plan where there is room, else in the corner above the
// scale bar; then the names of the parts, where they find room.
void place_notes(Layout& lay, const PlanFrame& f, const CoverLine& cover,
                 const std::vector<std::string>& lost) {
  const Box area = f.area;
  std::vector<std::string> corner_notes;
  if (!f.wings) corner_notes.push_back("no wing walls (LW = 0)");
  if (!cover.known) {
    corner_notes.push_back(std::string("LA1: ") + kNotFinite);
  } else {
    std::string note;
    if (f.LA1 <= 0.0) {
      note = "no cover: D = " + value_text(f.D, 3) + " m";
    } else if (f.LA1 >= f.LA) {
      note = "cover below D = " + value_text(f.D, 3) + " m up to the inner end";
    } else {
      note = "cover reaches D = " + value_text(f.D, 3) + " m";
    }
    int at = Layout::kLeftOut;
    if (cover.drawn) {
      const Pt m = {(cover.c1.x + cover.c2.x) / 2.0, (cover.c1.y + cover.c2.y) / 2.0};
      at = lay.place(note, "sm",
                     {{m.x - 1.5, m.y + 4.2, Anchor::kEnd},
                      {m.x + 1.5, m.y + 4.2, Anchor::kStart},
                      {m.x - 1.5, m.y - 2.5, Anchor::kEnd},
                      {m.x + 1.5, m.y - 2.5, Anchor::kStart}},
                     nullptr, false);
    } else if (f.roomy) {
      at = lay.place(note, "sm", {{f.v.at(0.0, f.B0 / 2.0).x + 13.0, (f.ya + f.yb) / 2.0 + 6.0,
                                   Anchor::kStart}},
                     nullptr, false);
    }
    if (at == Layout::kLeftOut) corner_notes.push_back((cover.drawn ? "dashed line: " : "") + note);
  }
  if (!lost.empty()) corner_notes.push_back("position of " + join(lost) + ": " + kNotFinite);
  double y = area.y + area.h - 11.5;
  for (auto it = corner_notes.rbegin(); it != corner_notes.rend(); ++it) {
    const bool warn = it->find(kNotFinite) != std::string::npos;
    std::vector<Spot> spots;
    for (double dy = 0.0; dy < 40.0; dy += 3.0) spots.push_back({area.x + 5.0, y - dy, Anchor::kStart});
    lay.place(*it, warn ? "warn" : "sm", spots, nullptr);
    y -= 3.0;
  }

  if (!f.roomy) return;
  const double x0 = f.x0, t = f.t, B0 = f.B0;
  const double shorter = std::min(f.LA, f.LB);
  const Pt a1 = f.v.at(0.0, B0 / 2.0);
  lay.place("culvert axis", "sm", {{a1.x + 1.5, a1.y - 1.0, Anchor::kStart}}, nullptr, false);
  const double ym = (f.ya + f.yb) / 2.0;
  lay.place("inner end", "sm", {{x0 + 1.2, ym + 3.4, Anchor::kStart}}, nullptr, false);
  lay.place("x = 0", "sm", {{x0 + 1.2, ym + 6.0, Anchor::kStart}}, nullptr, false);
  const Pt mid = f.v.at((f.LA + f.LB) / 2.0, B0 / 2.0);
  lay.place("outer end", "sm",
            {{mid.x - 1.5, mid.y - 1.2, Anchor::kEnd}, {mid.x + 1.5, mid.y - 1.2, Anchor::kStart}},
            nullptr, false);
  const Pt sa = f.v.at(shorter * 0.22, t);
  lay.place("side wall A", "sm", {{sa.x, sa.y - 1.0, Anchor::kStart}}, nullptr, false);
  const Pt sb = f.v.at(shorter * 0.22, B0 - t);
  lay.place("side wall B", "sm", {{sb.x, sb.y + 2.8, Anchor::kStart}}, nullptr, false);
}

}  // namespace

void draw_plan(Canvas& cv, const Calculation& r, Box area) {
  const Design& d = r.d;
  cv.open("plan");
  cv.text(area.x + 4.0, area.y + 5.5, "PLAN", "t3");

  const std::vector<std::string> missing = missing_for_plan(d);
  PlanFrame f{&r,
              area,
              val(d.com3.LA),
              val(d.com3.LB),
              val(d.com2.B0),
              val(d.com2.T3),
              val(d.com3.LW),
              val(d.com3.LA1),
              val(d.com3.LB11),
              val(d.com2.D),
              val(d.com1.WSITAR)};
  if (!missing.empty() || !(f.B0 > 0.0)) {
    const std::string why = missing.empty() ? std::string("the outer width B0 is not positive")
                                            : join(missing) + ": " + kNotFinite;
    cv.text(area.x + area.w / 2.0, area.y + area.h / 2.0, "plan not drawn \xE2\x80\x94 " + why,
            "warn", Anchor::kMiddle);
    cv.close();
    return;
  }
  if (!fit_plan(f)) {
    cv.text(area.x + area.w / 2.0, area.y + area.h / 2.0,
            "plan not drawn \xE2\x80\x94 the box is too large for any scale up to 1:5E15", "warn",
            Anchor::kMiddle);
    cv.close();
    return;
  }

  Layout lay(cv, area);
  lay.block(text_rect(area.x + 4.0, area.y + 5.5, "PLAN", face_of("t3"), Anchor::kStart));
  lay.fixed(area.x + 6.0 + text_width("PLAN", "t3"), area.y + 5.5,
            "scale 1:" + fixed_text(f.scale_n, 0), "t2");

  draw_outline(cv, f);
  draw_wings(cv, f);
  const CoverLine cover = draw_cover_line(cv, f);
  const PointNames names = draw_section_points(cv, lay, f);
  const std::vector<Pending> dims = draw_dimensions(cv, lay, f, cover);
  const std::vector<Pending> angles = draw_angles(cv, lay, f);
  draw_legend(cv, lay, f);

  // The labels, the most closely tied first: the section points, then the
  // dimensions and angles, the wing lengths and the notes.
  place_point_names(lay, f, names);
  for (const Pending& p : dims) place_pending(cv, lay, p);
  for (const Pending& p : angles) place_pending(cv, lay, p);
  place_wing_lengths(lay, f);
  place_notes(lay, f, cover, names.lost);
  cv.close();
}

}  // namespace drawing
}  // namespace truv
