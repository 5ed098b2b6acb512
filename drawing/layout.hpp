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

inline std::pair<double, Anchor> centred(std::size_t, std::size_t, double x) {
  return {x, Anchor::kMiddle};
}

}  // namespace drawing
}  // namespace truv
