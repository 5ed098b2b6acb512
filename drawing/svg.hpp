// A drawing of one calculated culvert as a single self-contained SVG file:
// the plan of the skewed box with its wing walls and section points, the
// horizontal earth pressure over the wall height at the seven section points,
// and the vertical earth pressure and bottom-slab reaction along the walls.
#pragma once

#include <string>
#include <string_view>

#include "run/truv.hpp"

namespace truv {

// The whole drawing: one A3 landscape sheet (420 mm x 297 mm, a view box in
// millimetres), no scripts, no external files or fonts.  Works for any
// Result: a skew stop gives a sheet that says why there is no drawing, and
// values that are not finite numbers leave marked gaps.
std::string culvert_svg(const Result& result);

namespace svg_internal {

// A value axis from `lo` to `hi` in steps of `step`, where step is 1, 2 or 5
// times a power of ten and lo and hi are whole multiples of it.
struct Axis {
  double lo = 0.0;
  double hi = 1.0;
  double step = 0.2;
};

// The round axis that covers [a, b] with about `target` steps.  An empty,
// reversed-equal or not finite range falls back to something drawable:
// [0, 1] when nothing is known, or a range widened to include 0.
Axis round_axis(double a, double b, int target);

// The text of a tick at `value` on an axis with step `step`: just enough
// decimals for the step, scientific notation for very large or small steps.
std::string tick_label(double value, double step);

// Bytes as XML 1.0 character data or attribute text: &, <, >, " and ' are
// escaped, tab, line feed and carriage return become character references,
// and every byte that is not part of valid UTF-8 or of a character that XML
// 1.0 allows becomes '?'.
std::string xml_text(std::string_view bytes);

}  // namespace svg_internal
}  // namespace truv
