// Fixed-layout fields: the report's, and the four-decimal figures every
// other text quotes, so that a figure reads as the report prints it.
#pragma once

#include <string>
#include <string_view>

namespace truv {

// Fw.d: fixed point with `decimals` decimals, rounded from the exact binary
// value with ties away from zero, right-aligned in `width` columns; a value
// below zero keeps its minus sign even when it rounds to zero; a value that
// does not fit gives `width` asterisks; NaN and infinities are spelled out
// ("NaN", "Infinity", "-Infinity", asterisks in a narrower field).  The 0
// before the decimal point is left out only when the field has no room for
// it.  `decimals` is 0 to 30 (asterisks otherwise).
std::string field_f(float value, int width, int decimals);

// The same figure without the field's padding ("4.8038", "-0.0000"): how
// a message quotes a value the report prints.
std::string figure_text(float value, int decimals = 4);

// Iw: integer right-aligned in `width` columns (asterisks if too wide).
std::string field_i(long value, int width);

// Aw: text right-aligned in `width` columns, cut to its first `width`
// characters when longer.
std::string field_a(std::string_view text, int width);

// The same fields written in place: exactly max(width, 0) characters at
// `out`, no allocation; each returns the end of what it wrote.
char* put_field_f(char* out, float value, int width, int decimals);
char* put_field_i(char* out, long value, int width);
char* put_field_a(char* out, std::string_view text, int width);

}  // namespace truv
