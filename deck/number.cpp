/*
 * Turns decimal text into a float in two steps, with no locale involved. parse_decimal checks the
 * syntax by hand and reduces the text to sign, digits and exponent; to_float then leaves the
 * rounding to std::from_chars. read_number chains the two, and number_problem words a failed
 * status. Results are written only on success, so a caller's old value survives a failure.
 */
#include "deck/number.hpp"

#include <charconv>
#include <system_error>

namespace truv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exponents saturate here: far beyond any float, far from overflow.
constexpr long kExponentLimit = 100000000L;

}  // namespace

bool parse_decimal(std::string_view s, Decimal& out) {
  std::size_t i = 0;
  Decimal d;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  std::string digits;
  long fraction = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) digits += s[i];
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && is_digit(s[i]); ++i, ++fraction) digits += s[i];
  }
  // "5." and ".5" pass, while "." or a bare sign stops here.
  if (digits.empty()) return false;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t n = 0;
    for (; i < s.size() && is_digit(s[i]); ++i, ++n) {
      // Testing before the step keeps the exponent at or below 999999999, which fits even a 32-bit
      // long; further digits are still consumed.
      if (exponent < kExponentLimit) exponent = exponent * 10 + (s[i] - '0');
    }
    if (n == 0) return false;
    if (negative) exponent = -exponent;
  }
  if (i != s.size()) return false;
  const std::size_t lead = digits.find_first_not_of('0');
  // Zero keeps its sign but drops its exponent, so "0e999" is zero and not out of range.
  if (lead == std::string::npos) {
    d.digits.clear();
    d.exponent = 0;
  } else {
    // Trailing zeros carry no value: fold them into the exponent, so that a
    // long run of them cannot make the exact integers of a sweep grow.
    const std::size_t last = digits.find_last_not_of('0');
    d.digits = digits.substr(lead, last - lead + 1);
    // For "0.0250" the digits are 00250 with fraction 4; they shrink to 25, one trailing zero is
    // folded in, and the exponent becomes 0 - 4 + 1 = -3.
    d.exponent = exponent - fraction + static_cast<long>(digits.size() - 1 - last);
  }
  out = d;
  return true;
}

NumberStatus to_float(const Decimal& d, float& out) {
  if (d.digits.empty()) {
    out = d.negative ? -0.0f : 0.0f;
    return NumberStatus::kOk;
  }
  // The decimal exponent of the leading digit tells overflow from underflow
  // without converting.
  const long lead = static_cast<long>(d.digits.size()) - 1 + d.exponent;
  if (lead > 39) return NumberStatus::kOutOfRange;
  // Such a value is below 1e-46, less than half the smallest denormal (about 1.4e-45), so it
  // rounds to zero.
  if (lead < -46) {
    out = d.negative ? -0.0f : 0.0f;
    return NumberStatus::kOk;
  }
  std::string text;
  text.reserve(d.digits.size() + 16);
  if (d.negative) text += '-';
  text += d.digits;
  text += 'e';
  text += std::to_string(d.exponent);
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // from_chars gives the same error for both extremes, and the sign of lead separates them:
    // 35e37 has lead 38 and overflows, 1e-46 has lead -46 and becomes zero.
    if (lead >= 0) return NumberStatus::kOutOfRange;
    v = d.negative ? -0.0f : 0.0f;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return NumberStatus::kNotNumber;
  }
  out = v;
  return NumberStatus::kOk;
}

bool read_whole_number(std::string_view text, long low, long high, long& out) {
  // 18 digits stay below the range of a long.
  if (text.empty() || text.size() > 18) return false;
  long v = 0;
  for (const char ch : text) {
    if (!is_digit(ch)) return false;
    v = v * 10 + (ch - '0');
  }
  if (v < low || v > high) return false;
  out = v;
  return true;
}

NumberStatus read_number(std::string_view text, float& out) {
  Decimal d;
  if (!parse_decimal(text, d)) return NumberStatus::kNotNumber;
  return to_float(d, out);
}

std::string number_problem(std::string_view shown, NumberStatus status) {
  switch (status) {
    case NumberStatus::kOk:
      break;
    case NumberStatus::kNotNumber:
      return std::string(shown) + " is not a number";
    case NumberStatus::kOutOfRange:
      return std::string(shown) + " is beyond the single-precision range (largest magnitude 3.4028235E+38)";
  }
  return {};
}

}  // namespace truv
