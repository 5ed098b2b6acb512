// The one reader of decimal numbers: the deck's values, the --set constants
// and the sweep ranges all go through it, so a number means the same
// wherever it is written.
//
// The syntax is the deck's: an optional sign, digits with an optional
// decimal point (at least one digit), an optional exponent E, e, D or d with
// an optional sign and at least one digit.  No hexadecimal, no "inf" or
// "nan", no blanks, no locale.
#pragma once

#include <string>
#include <string_view>

namespace truv {

enum class NumberStatus {
  kOk,
  kNotNumber,   // not in the deck's syntax
  kOutOfRange,  // its magnitude rounds beyond the single-precision range
};

// The one message for a number that cannot be read: "'abc' is not a
// number", "'1e39' is beyond the single-precision range (largest magnitude
// 3.4028235E+38)"; `shown` is the text as the message quotes it.  Empty for
// kOk.
std::string number_problem(std::string_view shown, NumberStatus status);

// `text` rounded correctly to single precision (round to nearest, ties to
// even).  A magnitude below the float range becomes a denormal or a signed
// zero.  `out` is untouched unless the result is kOk.
NumberStatus read_number(std::string_view text, float& out);

// A number exactly as written: (-)digits x 10^exponent, the digits without
// leading zeros (empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// The exact value of `text`; false when it is not in the syntax above.
// Exponents beyond +-100000000 saturate (no float is near them).
bool parse_decimal(std::string_view text, Decimal& out);

// The decimal rounded to single precision as read_number rounds it.
NumberStatus to_float(const Decimal& d, float& out);

// A count of the command line: decimal digits only (no sign, no blanks),
// from `low` to `high`; false otherwise, `out` untouched.
bool read_whole_number(std::string_view text, long low, long high, long& out);

}  // namespace truv
