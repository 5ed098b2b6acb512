// Labels along a line, joined where they coincide and staggered into rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "drawing/canvas.hpp"

namespace truv {
namespace drawing {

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
                                      const char* cls, int max_rows, AnchorOf anchor_of) {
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
    const double w = text_width(m.text, cls);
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

inline std::pair<double, Anchor> centred(std::size_t, std::size_t, double x) {
  return {x, Anchor::kMiddle};
}

// Where a label may go: its text written at (x, y) with `anchor`.
struct Spot {
  double x, y;
  Anchor anchor;
};

// The free room of one panel for text.  Text keeps clear of everything
// already drawn on the canvas (every text and every stroke: outlines, inner
// faces, axes, dimension and extension lines, fill edges, chart curves,
// markers and leaders; only the light grid lines behind the charts and the
// panel borders are no obstacles) and of the areas reserved for what is
// drawn later (as boxes).  A label is then written at the first of its candidate spots that
// is free, or, failing all, at the nearest free spot around its point with a
// leader line to it.
class Layout {
 public:
  Layout(Canvas& cv, Box panel);

  // Text that stays where it is, registered as taken.
  void fixed(double x, double y, std::string_view txt, const char* cls,
             Anchor anchor = Anchor::kStart);
  void segment(Pt a, Pt b);
  void polyline(const std::vector<Pt>& pts, bool closed);
  void block(Rect r);

  // True if text in this box would touch nothing registered and lies inside
  // the panel.
  bool free(const Rect& r) const;

  // Writes the label at the first free candidate that is clearly nearer to
  // its point `leader_from` than to any other marker.  When none is, searches
  // rings around that point for such a spot and draws a leader line from it;
  // then takes the first free candidate, or a free spot on the rings
  // whatever is near it.  A required label is written at its first candidate
  // when even that fails, an optional one is left out.  Without
  // `leader_from`, the first free candidate.
  // The result is the index of the candidate taken, kByLeader, kForced or
  // kLeftOut.
  static constexpr int kByLeader = -1;
  static constexpr int kForced = -2;
  static constexpr int kLeftOut = -3;
  int place(std::string_view txt, const char* cls, const std::vector<Spot>& candidates,
            const Pt* leader_from, bool required = true);

 private:
  bool crosses_text(Pt a, Pt b) const;
  // True if the box is nearer to p than to any marker of another point.
  bool nearest_to(const Rect& r, Pt p) const;
  // Searches rings around p for a free spot (one nearer to p than to any
  // other marker, if `nearest`) and draws a leader line to it.
  bool place_by_leader(std::string_view txt, const char* cls, Pt p, bool nearest);
  // Takes in what was drawn on the canvas since the last look.
  void sync() const;

  Canvas& cv_;
  Rect panel_;
  mutable std::size_t seen_ = 0;
  mutable std::vector<Rect> texts_;
  mutable std::vector<Rect> blocks_;
  mutable std::vector<std::pair<Pt, Pt>> segments_;
  mutable std::vector<Pt> markers_;  // the centres of the point and value marks
};

// True if the segment from a to b meets the box.
bool segment_meets(Pt a, Pt b, const Rect& r);

}  // namespace drawing
}  // namespace truv
