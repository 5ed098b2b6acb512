// The numeric model of the calculation.
//
// Every quantity is stored in single precision, but each formula is carried
// out in x87 extended precision (64-bit significand) and rounded to single
// precision exactly once, when its result is stored.  `Real` enforces this:
// it holds a float, converts implicitly to `long double` (so every operand of
// a formula is promoted before any arithmetic happens) and rounds on
// assignment.  Two stored floats multiplied together therefore never meet in
// float arithmetic:
//
//     d.com1.NX = d.com2.NN / std::sin(d.com1.SITAR);   // one rounding
//
// Literal constants that are not exact binary fractions are written as float
// literals (0.207f, 0.0143f, 0.6666667f) so that they enter the formula as
// the single-precision value they have always had.  Exact constants (2.0,
// 180.0, 0.5) may be written either way.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

namespace truv {

using Ext = long double;

// The figures are those of x87 extended precision: a 64-bit significand.
// Elsewhere (a long double that is a double, or IEEE quadruple) every
// result would differ silently in its last digits.
static_assert(std::numeric_limits<Ext>::digits == 64,
              "truv needs long double in the x87 80-bit format (64-bit significand)");

class Real {
 public:
  constexpr Real() = default;
  constexpr explicit Real(float v) : v_(v) {}

  // Rounds an extended-precision result to single precision: the store.
  constexpr Real& operator=(Ext v) {
    v_ = static_cast<float>(v);
    return *this;
  }
  constexpr Real& operator=(const Real&) = default;
  constexpr Real(const Real&) = default;

  // Promotes the stored value; every arithmetic use goes through here.
  constexpr operator Ext() const { return static_cast<Ext>(v_); }

  constexpr float f() const { return v_; }

  std::uint32_t bits() const {
    std::uint32_t u;
    std::memcpy(&u, &v_, sizeof u);
    return u;
  }

 private:
  float v_ = 0.0f;
};

static_assert(sizeof(Real) == 4, "a Real is one single-precision word");

inline std::ostream& operator<<(std::ostream& os, const Real& r) { return os << r.f(); }

// Real-to-integer conversion truncates toward zero.  A value outside the
// integer range (an infinity or a NaN from an undefined quotient) gives the
// most negative integer, as the processor's own conversion does, so that a
// loop bounded by it simply does not run.
inline int INT(Ext v) {
  if (!(v > -2147483649.0L && v < 2147483648.0L)) return INT32_MIN;
  return static_cast<int>(v);
}

// Rounds an extended-precision value to a float, for arguments passed by value.
inline float F(Ext v) { return static_cast<float>(v); }

}  // namespace truv
