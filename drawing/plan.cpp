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
}  // namespace

void draw_plan(Canvas& cv, const Result& r, Box area) {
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

}  // namespace drawing
}  // namespace truv
