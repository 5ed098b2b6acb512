// A wheel line whose spread starts far above the wing wall (a large cover
// with NNW below 1) makes the level count grow with the cover.  The kernel
// stops summing once the sums can no longer change; these tests hold it to
// the plain level-by-level sum, word for word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "loads/loads.hpp"
#include "core/blocks.hpp"

namespace truv {
namespace {

// The wheel-load kernel summed over every level, without any shortcut.
void PlainWheelLoad(Design& d, float X0, float YW, float CW, Row9& XP, Row9& FL, Row9& ML) {
  const COMB& cb = d.comb;
  const Real& LW = d.com3.LW;
  const Real& D = d.com2.D;
  Real& DX = d.com0.DX;
  Real& DZ = d.com0.DZ;
  Real& AWA = d.com5.AWA;
  Real KA;
  const Ext t = std::tan(cb.PI / 4.0 - d.com1.PHAIR / 2.0);
  KA = t * t;
  DZ = (LW / cb.MN + cb.HW1) / 20.0;
  Real s, a, sa0, sl0;
  s = cb.NNW * D + YW + CW;
  a = cb.NNW * D + YW - D + CW;
  sa0 = 2.0 * s + 0.5;
  sl0 = 2.0 * s + 0.2f;
  DX = LW / 8.0;
  Real xp, F, M, z, sa, sl, q, dq, e, w, f, m;
  for (int i = 0; i <= 8; ++i) {
    XP[i] = static_cast<Ext>(i) * DX;
    xp = static_cast<Ext>(i) * DX + X0;
    const int nz = INT((LW / cb.MN + cb.HW1 - a) / DZ);
    F = 0.0f;
    M = 0.0f;
    for (long long j = 1; j <= static_cast<long long>(nz) + 1; ++j) {
      z = static_cast<Ext>(j - 1) * DZ;
      sa = sa0 + z;
      sl = 2.0 * z + sl0;
      q = cb.PL / (sa * sl);
      dq = KA * q * DZ;
      AWA = LW - (z + a - cb.HW1) * cb.MN;
      if (z + a < cb.HW1) AWA = LW;
      if (sl / 2.0 >= LW - xp) {
        e = 0.0f;
      } else {
        e = LW - xp - sl / 2.0;
      }
      if (e > 0) {
        w = sl;
      } else if (e == 0) {
        w = LW - xp + sl / 2.0;
      }
      if (e + w > AWA) w = AWA - e;
      if (w < 0) break;
      f = dq * w;
      m = f * e + w * w * dq / 2.0;
      F = F + f;
      M = M + m;
    }
    FL[i] = F;
    ML[i] = M;
  }
}

Design DeepWheelLine(float D, float NNW, float LW, float MN, float PL = 100.0f) {
  Design d{};
  d.comb.PI = 3.14159f;
  d.com1.PHAIR = 30.0 / 180.0 * d.comb.PI;
  d.com3.LW = LW;
  d.comb.MN = MN;
  d.comb.NNW = NNW;
  d.com2.D = D;
  d.comb.PL = PL;
  d.comb.HW1 = 1.0f;
  return d;
}

TEST(WheelLoadDeepLevels, SameWordsAsThePlainSumOverEveryLevel) {
  struct Case {
    float D, NNW, LW, MN, YW;
    float PL = 100.0f;
  } const cases[] = {
      {0.5f, 1.0f, 4.0f, 1.5f, 0.0f},     // a normal wing wall: 16 levels
      {200.0f, 0.0f, 4.0f, 1.5f, 0.0f},   // about a thousand levels
      {5000.0f, 0.0f, 4.0f, 1.5f, 1.75f}, // tens of thousands
      {3.0e4f, 0.5f, 0.8f, 1.5f, 4.5f},   // a short wall
      {3.0e4f, 0.0f, 8.0f, 0.5f, 2.75f},  // a steep front slope: the sums settle
      {5.0e4f, 0.0f, 8.0f, 0.25f, 0.0f},
      {4.0e4f, 0.3f, 6.0f, 0.4f, 4.5f},
      {2.0e4f, 0.0f, 7.5f, 0.5f, 1.75f},
      {5.0e4f, 0.0f, 8.0f, 0.25f, 0.0f, 0.0f},     // no wheel load at all
      {5.0e4f, 0.0f, 8.0f, 0.25f, 1.75f, -100.0f}, // a load that pulls
      {2.0e4f, 0.2f, 2.0f, 3.0f, 0.0f},
      {1.0e4f, 0.9f, 4.0f, 1.5f, 0.0f},   // NNW just below 1
  };
  for (const Case& c : cases) {
    Design fast = DeepWheelLine(c.D, c.NNW, c.LW, c.MN, c.PL);
    Design plain = fast;
    Row9 xp1, fl1, ml1, xp2, fl2, ml2;
    EATHPWING(fast, 0.0f, c.YW, 0.75f, xp1, fl1, ml1);
    PlainWheelLoad(plain, 0.0f, c.YW, 0.75f, xp2, fl2, ml2);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(fl1[i].bits(), fl2[i].bits()) << "D " << c.D << " position " << i + 1;
      EXPECT_EQ(ml1[i].bits(), ml2[i].bits()) << "D " << c.D << " position " << i + 1;
    }
    EXPECT_EQ(std::memcmp(&fast, &plain, sizeof(Design)), 0) << "D " << c.D;
  }
}

TEST(WheelLoadDeepLevels, HugeCoverFinishes) {
  // About two billion levels if every one were summed.
  for (const float pl : {100.0f, 0.0f}) {
    Design d = DeepWheelLine(3.9e8f, 0.0f, 4.0f, 1.5f, pl);
    Row9 xp, fl, ml;
    EATHPWING(d, 0.0f, 0.0f, 0.75f, xp, fl, ml);
    for (int i = 0; i < 9; ++i) {
      EXPECT_TRUE(std::isfinite(fl[i].f()));
      EXPECT_EQ(fl[i] > 0, pl > 0);
    }
  }
}

}  // namespace
}  // namespace truv
