#include "report/fields.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace truv {
namespace {

using U128 = unsigned __int128;

// The widest fraction the exact rounding below can carry: the significand
// (24 bits) times 10^30 (under 100 bits) stays inside 128 bits.
constexpr int kMaxDecimals = 30;

std::string stars(int width) { return std::string(width, '*'); }

// `text` right-aligned in `width` columns, or asterisks when it is too long.
std::string fit(std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width) return stars(width);
  std::string out(width - text.size(), ' ');
  out.append(text);
  return out;
}

std::string digits_of(U128 v) {
  if (v == 0) return "0";
  char buf[40];
  int n = 0;
  while (v != 0) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::string out(n, '0');
  for (int i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
  return out;
}

}  // namespace

std::string field_f(float value, int width, int decimals) {
  if (width <= 0) return {};
  if (std::isnan(value)) return fit("NaN", width);
  if (std::isinf(value)) return fit(value < 0 ? "-Infinity" : "Infinity", width);
  if (decimals < 0 || decimals > kMaxDecimals) return stars(width);

  // The value is exactly m * 2^e with an integer significand m.
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t biased = (bits >> 23) & 0xffu;
  const std::uint32_t fraction = bits & 0x7fffffu;
  const std::uint32_t m = biased == 0 ? fraction : (fraction | 0x800000u);
  const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;

  U128 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;

  // Integer part and the `decimals` fraction digits, rounded half away from
  // zero on the exact binary value.  A float never exceeds 2^128, so the
  // integer part always fits.
  U128 whole = 0;
  U128 frac_digits = 0;
  if (e >= 0) {
    whole = static_cast<U128>(m) << e;
  } else {
    const int k = -e;  // value = m / 2^k
    const U128 rem = k < 32 ? (m & ((std::uint32_t{1} << k) - 1)) : m;
    whole = k < 32 ? (m >> k) : 0;
    // round(rem * 10^d / 2^k); rem * 10^d < 2^124, so beyond k = 124 the
    // quotient is 0 and the remainder stays below half.
    const U128 x = rem * scale;
    if (k <= 124) {
      const U128 one = static_cast<U128>(1) << k;
      frac_digits = x >> k;
      if ((x & (one - 1)) >= (one >> 1)) ++frac_digits;
      if (frac_digits == scale) {  // the rounding carries into the integer part
        frac_digits = 0;
        ++whole;
      }
    }
  }

  std::string text;
  if (value < 0) text += '-';  // even when it rounds to zero; -0.0 is not below zero
  const std::size_t zero_at = text.size();
  text += digits_of(whole);
  text += '.';
  if (decimals > 0) {
    const std::string f = digits_of(frac_digits);
    text.append(decimals - f.size(), '0');
    text += f;
  }
  // The 0 before the point is written only when the field has room for it.
  if (whole == 0 && static_cast<int>(text.size()) > width) text.erase(zero_at, 1);
  return fit(text, width);
}

std::string field_i(long value, int width) {
  if (width <= 0) return {};
  return fit(std::to_string(value), width);
}

std::string field_a(std::string_view text, int width) {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  return fit(text, width);
}

}  // namespace truv
