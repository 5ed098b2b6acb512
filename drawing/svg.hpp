// A drawing of one calculated culvert as a single self-contained SVG file:
// the plan of the skewed box with its wing walls and section points, the
// horizontal earth pressure over the wall height at the seven section points,
// and the vertical earth pressure and bottom-slab reaction along the walls.
#pragma once

#include <string>
#include <string_view>

#include "report/run_info.hpp"
#include "run/truv.hpp"

namespace truv {

// The whole drawing: one A3 landscape sheet (420 mm x 297 mm, a view box in
// millimetres), no scripts, no external files or fonts.  Works for any
// Calculation: a skew stop gives a sheet that says why there is no drawing, and
// values that are not finite numbers leave marked gaps.
// The title block names the run: the program's version, the deck's source,
// the constants used where they differ from the built-in ones, the date
// when the run has one, and the sheet.
std::string culvert_svg(const Calculation& result, const RunInfo& run);
std::string culvert_svg(const Calculation& result);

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

// The advance width, in em, of UTF-8 text in the sheet's sans-serif face
// (bold or not) or in its monospace face: for every character the widest of
// the faces a viewer may put in for the generic names, so that text measured
// with it never runs further on any viewer.  Every layout decision of the
// drawing uses it.
double text_advance_em(std::string_view utf8, bool bold, bool mono);

// The extent of a line of text above and below its baseline, in em: the
// ascenders and descenders of the same faces.
inline constexpr double kAscent = 0.78;
inline constexpr double kDescent = 0.24;

// A figure with `decimals` fixed decimals exactly as the report prints it
// (the value as a float, ties away from zero, "-0.0000" for a small
// negative), without the field's leading blanks, and at no decimals
// without its decimal point.
std::string figure_text(double value, int decimals);

}  // namespace svg_internal
}  // namespace truv
