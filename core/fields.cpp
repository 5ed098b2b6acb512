// A field is a few characters wide: its bytes are written by plain loops,
// which the compiler is not to turn into calls of memset or memcpy.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

#include "core/fields.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace truv {
namespace {

using U128 = unsigned __int128;

// The widest fraction the exact rounding below can carry: the significand
// (24 bits) times 10^30 (under 100 bits) stays inside 128 bits.
constexpr int kMaxDecimals = 30;

// 10^0 ... 10^30.
constexpr struct Powers {
  U128 p[kMaxDecimals + 1];
  constexpr Powers() : p() {
    p[0] = 1;
    for (int i = 1; i <= kMaxDecimals; ++i) p[i] = p[i - 1] * 10;
  }
} kPow10;

char* stars(char* out, int width) {
  std::memset(out, '*', static_cast<std::size_t>(width));
  return out + width;
}

// `n` characters copied one by one (see the option at the top of the file).
inline void copy_chars(char* to, const char* from, int n) {
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

inline void fill_chars(char* to, char c, int n) {
  for (int i = 0; i < n; ++i) to[i] = c;
}

// Blanks over out[0, width).  The fields of the report are 8 to 16
// characters wide: two overlapping stores of eight.
inline void blanks(char* out, int width) {
  if (width >= 8 && width <= 16) {
    std::memcpy(out, "        ", 8);
    std::memcpy(out + width - 8, "        ", 8);
  } else {
    fill_chars(out, ' ', width);
  }
}

// The n characters at `from` at `to`, in at most two copies of a fixed size
// (overlapping in the middle) when they are 16 or fewer.
inline void copy_short(char* to, const char* from, int n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2 && n < 4) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else {
    copy_chars(to, from, n);
  }
}

// `text` right-aligned in `width` columns, or asterisks when it is too long.
char* fit(char* out, const char* text, int n, int width) {
  if (n > width) return stars(out, width);
  blanks(out, width - n);
  copy_short(out + (width - n), text, n);
  return out + width;
}

// "00" to "99".
constexpr struct Pairs {
  char c[200];
  constexpr Pairs() : c() {
    for (int i = 0; i < 100; ++i) {
      c[2 * i] = static_cast<char>('0' + i / 10);
      c[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} kPairs;

// The two digits of v < 100 at `to`.
inline void copy_pair(char* to, std::uint64_t v) {
  to[0] = kPairs.c[2 * v];
  to[1] = kPairs.c[2 * v + 1];
}

// 10^0 ... 10^19.
constexpr struct Powers64 {
  std::uint64_t p[20];
  constexpr Powers64() : p() {
    p[0] = 1;
    for (int i = 1; i < 20; ++i) p[i] = p[i - 1] * 10;
  }
} kPow10_64;

// The number of decimal digits of v (1 for 0), without a division: from the
// number of its bits, corrected by one comparison.
int digit_count(std::uint64_t v) {
  const int t = (64 - __builtin_clzll(v | 1)) * 1233 >> 12;  // 1233 / 4096 ~ log10(2)
  return t + 1 - static_cast<int>(v < kPow10_64.p[t]);
}

// The decimal digits of v, written so that they end at `end`; returns their
// start.  Most values fit in 64 bits, whose division is far cheaper.
char* digits_before(char* end, U128 v) {
  while (v > UINT64_MAX) {
    *--end = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::uint64_t w = static_cast<std::uint64_t>(v);
  do {
    *--end = static_cast<char>('0' + static_cast<int>(w % 10));
    w /= 10;
  } while (w != 0);
  return end;
}

}  // namespace

char* put_field_f(char* out, float value, int width, int decimals) {
  if (width <= 0) return out;
  if (std::isnan(value)) return fit(out, "NaN", 3, width);
  if (std::isinf(value)) return value < 0 ? fit(out, "-Infinity", 9, width) : fit(out, "Infinity", 8, width);
  if (decimals < 0 || decimals > kMaxDecimals) return stars(out, width);

  // The value is exactly m * 2^e with an integer significand m.
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t biased = (bits >> 23) & 0xffu;
  const std::uint32_t fraction = bits & 0x7fffffu;
  const std::uint32_t m = biased == 0 ? fraction : (fraction | 0x800000u);
  const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  const U128 scale = kPow10.p[decimals];
  const bool negative = value < 0;  // even when it rounds to zero; -0.0 is not below zero

  if (e < 0 && decimals <= 9) {
    // A value with a fraction and up to 9 decimals, every value of the
    // report: m 10^d is below 2^54, and the value in units of the last
    // decimal, rounded half up in magnitude (away from zero), is
    // (m 10^d + 2^(k-1)) / 2^k in 64-bit integers.
    const int k = -e;
    const std::uint64_t x = std::uint64_t{m} * static_cast<std::uint64_t>(kPow10.p[decimals]);
    std::uint64_t units = k < 64 ? (x + (std::uint64_t{1} << (k - 1))) >> k : 0;
    const bool zero = units < kPow10_64.p[decimals];  // no integer digit but 0
    int n = static_cast<int>(negative) + std::max(digit_count(units), decimals + 1) + 1;
    // The 0 before the point is written only when the field has room for it.
    const bool lead = !zero || n <= width;
    n -= static_cast<int>(!lead);
    if (n > width) return stars(out, width);
    // The digits straight into the field, from its end, over blanks;
    // written only, never read back.
    blanks(out, width);
    char* q = out + width;
    int i = 0;
    for (; i + 2 <= decimals; i += 2) {
      q -= 2;
      copy_pair(q, units % 100);
      units /= 100;
    }
    if (i < decimals) {
      *--q = static_cast<char>('0' + static_cast<int>(units % 10));
      units /= 10;
    }
    *--q = '.';
    if (lead) {
      while (units >= 100) {
        q -= 2;
        copy_pair(q, units % 100);
        units /= 100;
      }
      if (units >= 10) {
        q -= 2;
        copy_pair(q, units);
      } else {
        *--q = static_cast<char>('0' + static_cast<int>(units));
      }
    }
    if (negative) *--q = '-';
    return out + width;
  }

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

  // The text is built from its end: sign, up to 39 integer digits, the
  // point and up to 30 decimals.
  char buf[80];
  char* const end = buf + sizeof buf;
  char* p = end - decimals;
  if (decimals > 0) {
    char* f = digits_before(end, frac_digits);
    std::memset(p, '0', static_cast<std::size_t>(f - p));
  }
  *--p = '.';
  p = digits_before(p, whole);
  if (negative) *--p = '-';
  int n = static_cast<int>(end - p);
  // The 0 before the point is written only when the field has room for it.
  if (whole == 0 && n > width) {
    if (negative) p[1] = '-';
    ++p;
    --n;
  }
  return fit(out, p, n, width);
}

char* put_field_i(char* out, long value, int width) {
  if (width <= 0) return out;
  char buf[24];
  char* const end = buf + sizeof buf;
  const unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  char* p = digits_before(end, magnitude);
  if (value < 0) *--p = '-';
  return fit(out, p, static_cast<int>(end - p), width);
}

char* put_field_a(char* out, std::string_view text, int width) {
  if (width <= 0) return out;
  const int n = static_cast<int>(text.size());
  if (n >= width) {
    copy_short(out, text.data(), width);
    return out + width;
  }
  return fit(out, text.data(), n, width);
}

namespace {

// A field as its own string.
template <typename Put, typename... Args>
std::string as_string(int width, Put put, Args... args) {
  if (width <= 0) return {};
  std::string s(static_cast<std::size_t>(width), ' ');
  put(s.data(), args..., width);
  return s;
}

}  // namespace

std::string field_f(float value, int width, int decimals) {
  if (width <= 0) return {};
  std::string s(static_cast<std::size_t>(width), ' ');
  put_field_f(s.data(), value, width, decimals);
  return s;
}

std::string figure_text(float value, int decimals) {
  const std::string f = field_f(value, 40, decimals);
  return f.substr(f.find_first_not_of(' '));
}

std::string field_i(long value, int width) { return as_string(width, put_field_i, value); }

std::string field_a(std::string_view text, int width) { return as_string(width, put_field_a, text); }

}  // namespace truv
