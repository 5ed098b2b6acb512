#include "drawing/layout.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace truv {
namespace drawing {
namespace {

// The clear gap kept between two texts, and between text and a line.
constexpr double kTextGap = 0.4;
constexpr double kLineGap = 0.25;
// Text keeps this far inside its panel's border.
constexpr double kBorderGap = 1.0;

Rect grown(const Rect& r, double by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

bool overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The point of the box nearest to p.
Pt nearest_on(const Rect& r, Pt p) {
  return {std::clamp(p.x, r.x0, r.x1), std::clamp(p.y, r.y0, r.y1)};
}

}  // namespace

// Liang-Barsky: clip the segment's parameter range to each slab of the box.
bool segment_meets(Pt a, Pt b, const Rect& r) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

Layout::Layout(Canvas& cv, Box panel)
    : cv_(cv),
      panel_{panel.x + kBorderGap, panel.y + kBorderGap, panel.x + panel.w - kBorderGap,
             panel.y + panel.h - kBorderGap} {}

void Layout::fixed(double x, double y, std::string_view txt, const char* cls, Anchor anchor) {
  cv_.text(x, y, txt, cls, anchor);
}

void Layout::segment(Pt a, Pt b) { segments_.push_back({a, b}); }

void Layout::polyline(const std::vector<Pt>& pts, bool closed) {
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) segment(pts[i], pts[i + 1]);
  if (closed && pts.size() > 2) segment(pts.back(), pts.front());
}

void Layout::block(Rect r) { blocks_.push_back(r); }

static bool is_obstacle(const std::string& cls) {
  // The sheet, the panel borders (text keeps inside its panel anyway) and
  // the light grid lines behind the charts are no obstacles.
  return cls != "sheet" && cls != "frame" && cls != "rule" && cls != "grid";
}

void Layout::sync() const {
  const std::vector<Item>& items = cv_.items();
  for (; seen_ < items.size(); ++seen_) {
    const Item& it = items[seen_];
    switch (it.kind) {
      case Item::Kind::kText:
        texts_.push_back(
            text_rect(it.pts[0].x, it.pts[0].y, it.text, face_of(it.cls), it.anchor));
        break;
      case Item::Kind::kLine:
        if (is_obstacle(it.cls)) segments_.push_back({it.pts[0], it.pts[1]});
        break;
      case Item::Kind::kPoly:
        if (!is_obstacle(it.cls)) break;
        for (std::size_t i = 0; i + 1 < it.pts.size(); ++i) {
          segments_.push_back({it.pts[i], it.pts[i + 1]});
        }
        if (it.closed && it.pts.size() > 2) segments_.push_back({it.pts.back(), it.pts.front()});
        break;
      case Item::Kind::kRect: {
        if (!is_obstacle(it.cls)) break;
        const Pt a = it.pts[0];
        const Pt b{a.x + it.pts[1].x, a.y + it.pts[1].y};
        if (it.cls == "qm") markers_.push_back({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0});
        segments_.push_back({a, {b.x, a.y}});
        segments_.push_back({{b.x, a.y}, b});
        segments_.push_back({b, {a.x, b.y}});
        segments_.push_back({{a.x, b.y}, a});
        break;
      }
      case Item::Kind::kCircle: {
        const double r = it.pts[1].x;
        markers_.push_back(it.pts[0]);
        blocks_.push_back({it.pts[0].x - r, it.pts[0].y - r, it.pts[0].x + r, it.pts[0].y + r});
        break;
      }
      default:
        break;
    }
  }
}

bool Layout::free(const Rect& r) const {
  sync();
  if (!(r.x0 >= panel_.x0 && r.x1 <= panel_.x1 && r.y0 >= panel_.y0 && r.y1 <= panel_.y1)) {
    return false;
  }
  const Rect near_text = grown(r, kTextGap);
  for (const Rect& t : texts_) {
    if (overlap(near_text, t)) return false;
  }
  for (const Rect& b : blocks_) {
    if (overlap(near_text, b)) return false;
  }
  const Rect near_line = grown(r, kLineGap);
  for (const auto& [a, b] : segments_) {
    if (segment_meets(a, b, near_line)) return false;
  }
  return true;
}

bool Layout::crosses_text(Pt a, Pt b) const {
  sync();
  for (const Rect& t : texts_) {
    if (segment_meets(a, b, grown(t, 0.2))) return true;
  }
  return false;
}

int Layout::place(std::string_view txt, const char* cls, const std::vector<Spot>& candidates,
                  const Pt* leader_from, bool required) {
  const Face face = face_of(cls);
  // First a spot that is free and nearer to the label's own point than to
  // any other marker, so that no label reads as another point's.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Spot& c = candidates[i];
    const Rect r = text_rect(c.x, c.y, txt, face, c.anchor);
    if (free(r) && (!leader_from || nearest_to(r, *leader_from))) {
      cv_.text(c.x, c.y, txt, cls, c.anchor);
      return static_cast<int>(i);
    }
  }
  if (leader_from && place_by_leader(txt, cls, *leader_from, true)) return kByLeader;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Spot& c = candidates[i];
    const Rect r = text_rect(c.x, c.y, txt, face, c.anchor);
    if (free(r)) {
      cv_.text(c.x, c.y, txt, cls, c.anchor);
      return static_cast<int>(i);
    }
  }
  // Where points crowd, a clear spot anywhere near, with its leader.
  if (leader_from && place_by_leader(txt, cls, *leader_from, false)) return kByLeader;
  if (!required || candidates.empty()) return kLeftOut;
  const Spot& c = candidates.front();
  cv_.text(c.x, c.y, txt, cls, c.anchor);
  return kForced;
}

static double distance(const Rect& r, Pt p) {
  const Pt q = nearest_on(r, p);
  return std::hypot(q.x - p.x, q.y - p.y);
}

bool Layout::nearest_to(const Rect& r, Pt p) const {
  sync();
  const double own = distance(r, p);
  for (const Pt& m : markers_) {
    if (std::hypot(m.x - p.x, m.y - p.y) < 0.3) continue;  // its own
    if (distance(r, m) < own + 1.0) return false;
  }
  return true;
}

bool Layout::place_by_leader(std::string_view txt, const char* cls, Pt p, bool nearest) {
  const Face face = face_of(cls);
  {
    // Rings of growing radius around the point, eight and then more
    // directions on each; the text stands beyond the ring on the side the
    // direction points to, vertically centred on it.
    const double half = (kAscent - kDescent) / 2.0 * face.size;
    for (double radius = 3.0; radius <= 80.0; radius += 1.5) {
      const int n = radius < 10.0 ? 8 : 16;
      for (int k = 0; k < n; ++k) {
        const double a = 2.0 * kPi * k / n + kPi / 2.0;  // from straight down, turning
        const double cx = p.x + radius * std::cos(a);
        const double cy = p.y + radius * std::sin(a);
        const double c = std::cos(a);
        const Anchor anchor = c > 0.3 ? Anchor::kStart : c < -0.3 ? Anchor::kEnd : Anchor::kMiddle;
        const double y = std::sin(a) > 0.3 && anchor == Anchor::kMiddle ? cy + kAscent * face.size
                         : std::sin(a) < -0.3 && anchor == Anchor::kMiddle
                             ? cy - kDescent * face.size
                             : cy + half;
        const Rect r = text_rect(cx, y, txt, face, anchor);
        const Pt end = nearest_on(grown(r, 0.3), p);
        const double len = std::hypot(end.x - p.x, end.y - p.y);
        if (!free(r) || len < 1.2 || (nearest && !nearest_to(r, p))) continue;
        const Pt start{p.x + (end.x - p.x) / len * 1.1, p.y + (end.y - p.y) / len * 1.1};
        if (crosses_text(start, end)) continue;
        cv_.line(start.x, start.y, end.x, end.y, "leader");
        cv_.text(cx, y, txt, cls, anchor);
        return true;
      }
    }
  }
  return false;
}

}  // namespace drawing
}  // namespace truv
