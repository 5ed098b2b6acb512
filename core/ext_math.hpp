// The extended-precision tangent, sine and cosine of the stages, as
// std::tan, std::sin and std::cos give them, remembered per thread for the
// last few arguments: a deck takes the functions of its skew angle, its
// wing-wall angle and its friction angle several times over, from several
// stages, and an argument beyond pi/4 costs a slow reduction every time.
#pragma once

#include <cmath>
#include <cstring>

#include "core/real.hpp"

namespace truv {

namespace ext_math_internal {

// The last kSize arguments of one function and its values, by the bits of
// the argument (so that -0 and +0, or NaNs, are never taken for each other).
template <Ext (*F)(Ext)>
Ext remembered(Ext x) {
  static constexpr int kSize = 4;
  static constexpr std::size_t kBytes = 10;  // the x87 format's significant bytes
  struct Memo {
    unsigned char key[kSize][kBytes];
    Ext value[kSize];
    int used = 0, next = 0;
  };
  thread_local Memo memo;
  for (int i = 0; i < memo.used; ++i) {
    if (std::memcmp(memo.key[i], &x, kBytes) == 0) return memo.value[i];
  }
  const Ext v = F(x);
  const int slot = memo.next;
  std::memcpy(memo.key[slot], &x, kBytes);
  memo.value[slot] = v;
  memo.next = (slot + 1) % kSize;
  if (memo.used < kSize) ++memo.used;
  return v;
}

inline Ext tan_of(Ext x) { return std::tan(x); }
inline Ext sin_of(Ext x) { return std::sin(x); }
inline Ext cos_of(Ext x) { return std::cos(x); }

}  // namespace ext_math_internal

inline Ext tan_x(Ext x) { return ext_math_internal::remembered<ext_math_internal::tan_of>(x); }
inline Ext sin_x(Ext x) { return ext_math_internal::remembered<ext_math_internal::sin_of>(x); }
inline Ext cos_x(Ext x) { return ext_math_internal::remembered<ext_math_internal::cos_of>(x); }

}  // namespace truv
