/*
 * Draws the earth-pressure charts of the sheet: a strip of horizontal-pressure diagrams, one
 * column for each section point, and two stacked charts of vertical pressure and slab reaction,
 * one for each side. Both entry points first scan all the points for a common range, round it to
 * an axis, and then draw each part on that scale so the parts can be compared by eye. Everything
 * goes through the one Canvas, whose item list Layout reads back to find clear spots for labels.
 * Order therefore matters: curves, marks and fixed texts have to be on the canvas before a value
 * label is placed. Values that are not finite never reach a curve; they break it, get a cross and
 * are listed in a warning.
 */
#include <algorithm>
#include <array>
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

// Maximal runs of consecutive finite values.
std::vector<std::pair<int, int>> finite_runs(const std::array<double, 9>& v) {
  // Each pair holds the first and last index of a run, both inclusive. With a gap at index 3 alone
  // the result is {0, 2} and {4, 8}; with no finite value it is empty.
  std::vector<std::pair<int, int>> runs;
  int start = -1;
  // The extra pass at i = 9 counts as not finite, which closes a run that reaches the last value.
  // The i < 9 test comes first so that v[9] is never read.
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

}  // namespace

void draw_horizontal_pressure(Canvas& cv, const Calculation& r, const std::vector<SectionPoint>& points,
                              Box area) {
  const double H0 = val(r.d.com2.H0);
  cv.open("horizontal-pressure");
  const char* heading = "HORIZONTAL EARTH PRESSURE AT THE SECTION POINTS";
  cv.text(area.x + 4.0, area.y + 5.5, heading, "t3");
  cv.text(area.x + 8.0 + text_width(heading, "t3"), area.y + 5.5,
          "kN/m\xC2\xB2 against the height z above the bottom of the box (m); "
          "nine rows at H0/8 \xC2\xB7 (i \xE2\x88\x92 1); all seven on one pressure scale",
          "t2");

  // Starting both ends at zero keeps zero inside the scanned range, since the wall line is drawn
  // at pressure 0 and the fills start from it.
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
  // A height that is not finite counts as 0 here, so the axis is still built from finite ends; a
  // negative one extends the axis below zero.
  const Axis za = round_axis(std::min(0.0, h_ok ? H0 : 0.0), std::max(0.0, h_ok ? H0 : 0.0), 4);

  const double w = area.w / static_cast<double>(points.size());
  const double ztop = area.y + 21.0;
  const double zbot = area.y + 71.0;
  // Page y grows downwards, so a greater z is subtracted from zbot. On an axis from 0 to 4, z = 1
  // lies a quarter of the 50 up, at zbot - 12.5. The division needs an axis with hi above lo.
  auto zpage = [&](double z) { return zbot - (z - za.lo) / (za.hi - za.lo) * (zbot - ztop); };

  for (std::size_t k = 0; k < points.size(); ++k) {
    const SectionPoint& p = points[k];
    const double lx = area.x + w * static_cast<double>(k);
    const double px0 = lx + 11.0;
    const double px1 = lx + w - 4.0;
    auto ppage = [&](double v) { return px0 + (v - pa.lo) / (pa.hi - pa.lo) * (px1 - px0); };

    cv.open(std::string("horizontal-pressure-") + p.name);
    // The divider stands at the left edge of each column after the first. It takes the axis stroke
    // where side A gives way to side B, which relies on the points being ordered by side.
    if (k > 0) {
      cv.line(lx, area.y + 8.5, lx, area.y + area.h - 1.5,
              p.side_b && !points[k - 1].side_b ? "axis" : "grid");
    }
    cv.text(lx + 3.0, area.y + 12.0, p.name, "pt");
    cv.text(lx + 3.0 + text_width(p.name, "pt") + 2.0, area.y + 12.0,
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
      // Row 0 is at z = 0 and row 8 at H0, so with H0 = 4 row 3 lies at z = 1.5. Without a finite
      // H0 the rows are spread evenly over the axis, so the pressures can still be shown.
      zrow[i] = h_ok ? zpage(H0 / 8.0 * i) : zpage(za.lo + (za.hi - za.lo) / 8.0 * i);
    }
    // Each finite run gets its own outline, which leaves the wall at the run's first row and
    // returns to it at the last. A run of one row has a single edge point, which poly ignores, so
    // its hatch line is what shows the value.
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
    // Drawn after the fills so that the wall line lies on top of them.
    cv.line(xw, zrow[0], xw, zrow[8], "wallsec");

    std::vector<int> bad;
    for (int i = 0; i < 9; ++i) {
      if (!finite(p.py[i])) {
        bad.push_back(i);
        cv.gap_mark(xw, zrow[i]);
      }
    }
    // Values at the top and the bottom of the wall, beside the end of
    // their row, clear of the pressure line, the hatching and each other.
    Layout lay(cv, {lx, area.y + 8.5, w, zbot + 0.5 - (area.y + 8.5)});
    // Writes the value of one row next to its end. A value that is not finite has no end on the
    // page, so its text goes directly beside the cross on the wall; the others are left to Layout.
    auto end_value = [&](int i, double dy) {
      const std::string txt = value_text(p.py[i], 2);
      if (!finite(p.py[i])) {
        cv.text(xw + 1.8, zrow[i] + dy, txt, "warn");
        return;
      }
      const double x = ppage(p.py[i]);
      // The text normally starts to the right of the point; it goes to the left first when it
      // would run past the column's right edge.
      const bool left = x + 1.0 + text_width(txt, "val") > lx + w - 0.5;
      std::vector<Spot> spots;
      // Offsets alternate above and below the row, nearest first: a dy of -0.9 gives -0.9, 2.8,
      // -3.5 and 5.4. Both sides are tried at each offset before the next, so the label stays
      // close to its row.
      for (double ry : {dy, -dy + 1.9, dy - 2.6, -dy + 4.5}) {
        for (bool l : {left, !left}) {
          spots.push_back({l ? x - 1.0 : x + 1.0, zrow[i] + ry, l ? Anchor::kEnd : Anchor::kStart});
        }
      }
      const Pt from{x, zrow[i]};
      lay.place(txt, "val", spots, &from);
    };
    // The top row goes first; its label is then on the canvas, and the bottom one keeps clear of
    // it.
    end_value(8, -0.9);
    end_value(0, -0.9);

    const std::string ke = std::string(p.ke_name) + " = " + value_text(p.ke, 4);
    cv.text(lx + 3.0, area.y + 80.0, ke, finite(p.ke) ? "t2b" : "warn");
    if (!bad.empty()) {
      std::string rows;
      if (bad.size() == 9) {
        rows = "all rows";
      } else {
        // Rows are numbered from 1 in print, so indices 2 and 5 give "rows 3, 6".
        rows = bad.size() == 1 ? "row" : "rows";
        for (std::size_t i = 0; i < bad.size(); ++i) {
          rows += (i ? ", " : " ") + std::to_string(bad[i] + 1);
        }
      }
      cv.text(lx + 3.0, area.y + 84.2, rows + ": " + kNotFinite, "warn");
    }
    // Closes the point's own group, while the close after the loop ends the group of the whole
    // strip. An exit in between would leave the SVG groups unbalanced.
    cv.close();
  }
  cv.close();
}

namespace {

// Both axes come from the caller, already covering both sides, so this must not derive a range
// from its own points alone.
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

  // One section point with a usable x. The values stay in chart units until X and Y convert them,
  // and p points into the caller's vector, which must not change while marks is in use.
  struct Mark {
    double x, pv, q;
    const SectionPoint* p;
  };
  std::vector<Mark> marks;
  std::vector<std::string> lost;
  for (const SectionPoint& p : points) {
    if (p.side_b != side_b) continue;
    // Without a finite x there is no place on the chart, so the whole point is left out and named
    // in the warning. It also keeps NaN out of the sort below, whose comparison would otherwise
    // not be a valid ordering.
    if (!finite(p.x)) {
      lost.push_back(std::string("x of ") + p.name);
      continue;
    }
    marks.push_back({p.x, p.pv, p.q, &p});
  }
  // The series join neighbouring marks, so they must run from left to right; points at the same x
  // keep their given order.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const Mark& a, const Mark& b) { return a.x < b.x; });

  // These verticals use the "grid" class, which Layout does not count as an obstacle, so labels
  // may stand across them.
  for (const Mark& m : marks) cv.line(X(m.x), py0, X(m.x), py1, "grid");

  // A series drawn as lines between the section points, broken where a value
  // is not a finite number.
  auto series = [&](auto get, const char* line_cls, bool fill) {
    std::vector<Pt> run;
    // Draws the run collected so far and empties it for the next. A lone value makes no line and
    // is shown by its marker only: 10, 12, NaN, 14 gives one line from 10 to 12.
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
    // The last run has no gap after it to end it, so it is drawn here.
    flush();
  };
  series([](const Mark& m) { return m.pv; }, "pvline", true);
  series([](const Mark& m) { return m.q; }, "qline", false);

  // Value labels, each moved up or down by a line where it would cover one
  // already written.
  // Value labels, each beside its mark or moved up or down by a line or
  // to the other side where it would meet one already written; never
  // below the x axis, where the point names go.
  Layout lay(cv, {area.x, area.y + 6.0, area.w, py1 + 1.5 - (area.y + 6.0)});
  // The marks first, so that no value label is written under a later one.
  for (const Mark& m : marks) {
    const double x = X(m.x);
    if (finite(m.pv)) {
      cv.circle(x, Y(m.pv), 0.7, "pvm");
    } else {
      cv.gap_mark(x, Y(0.0));
      lost.push_back(m.p->pv_name);
    }
    if (finite(m.q)) {
      cv.rect(x - 0.6, Y(m.q) - 0.6, 1.2, 1.2, "qm");
    } else {
      cv.gap_mark(x, Y(0.0));
      lost.push_back(m.p->q_name);
    }
  }
  for (const Mark& m : marks) {
    const double x = X(m.x);
    // The higher of the two values is labelled above its mark and the other below, so they move
    // apart: with pv = 50 and q = 40, pv goes up. Equal values put pv above; a value on its own
    // also goes above.
    const bool pv_high = !finite(m.q) || (finite(m.pv) && m.pv >= m.q);
    auto label = [&](double v, bool high) {
      const double y = Y(v);
      const std::string txt = value_text(v, 2);
      const bool left = x + 0.6 + text_width(txt, "val") > area.x + area.w - 1.0;
      // The first position is held near the plot's top or bottom edge, so a value at the end of
      // the scale still starts from a usable spot.
      const double ly = high ? std::max(y - 1.3, py0 - 0.6) : std::min(y + 3.0, py1 - 0.4);
      std::vector<Spot> spots;
      for (bool l : {left, !left}) {
        // All seven heights on the preferred side are tried before the other side, nearest shifts
        // first.
        for (double shift : {0.0, -2.5, 2.5, -5.0, 5.0, -7.5, 7.5}) {
          spots.push_back({l ? x - 0.6 : x + 0.6, ly + shift, l ? Anchor::kEnd : Anchor::kStart});
        }
      }
      const Pt from{x, y};
      lay.place(txt, "val", spots, &from);
    };
    if (finite(m.pv)) label(m.pv, pv_high);
    if (finite(m.q)) label(m.q, !pv_high);
  }

  // Written before the point names, so that Layout sees it and a name moved to the second row
  // keeps clear of it.
  if (!lost.empty()) {
    cv.text(px0, py1 + 12.4, join(lost) + ": " + kNotFinite, "warn");
  }
  // The point names below the axis: under their point, else moved aside
  // or a row down, else staggered further with a leader to the point.
  std::vector<std::pair<double, std::string>> names;
  for (const Mark& m : marks) names.push_back({X(m.x), m.p->name});
  // Top of the strip for the names, just under the tick labels. Layout takes a border of 1.0 off
  // its panel, so the panel starts at band - 1.0 to let names begin at band itself.
  const double band = py1 + 4.4;
  Layout below(cv, {area.x, band - 1.0, area.w, area.y + area.h - (band - 1.0)});
  for (const PlacedLabel& l : place_labels(names, "pt", 1, centred)) {
    std::vector<Spot> spots;
    // Each row offers a centred name first, then one starting just right of the position, then one
    // ending just left of it; the second row is tried after all three.
    for (double row : {0.0, 3.4}) {
      spots.push_back({l.x, py1 + 7.6 + row, Anchor::kMiddle});
      spots.push_back({l.x + 0.8, py1 + 7.6 + row, Anchor::kStart});
      spots.push_back({l.x - 0.8, py1 + 7.6 + row, Anchor::kEnd});
    }
    const Pt from{l.x, band};
    below.place(l.text, "pt", spots, &from);
  }
  cv.close();
}

}  // namespace

void draw_vertical(Canvas& cv, const std::vector<SectionPoint>& points, Box area) {
  // Zero is part of both ranges, because the charts draw a zero line and fill the pressure area
  // down to it.
  double xlo = 0.0, xhi = 0.0, vlo = 0.0, vhi = 0.0;
  for (const SectionPoint& p : points) {
    if (finite(p.x)) {
      xlo = std::min(xlo, p.x);
      xhi = std::max(xhi, p.x);
    }
    // Pressure and reaction share one range, so the two curves in a chart can be read against each
    // other.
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

}  // namespace drawing
}  // namespace truv
