#include <algorithm>
#include <cmath>

#include "loads/loads.hpp"

namespace truv {

// Lateral pressure of one line of wheel loads on a wing wall, for nine load
// positions along the wall measured from its tip.  The wheel load spreads
// with depth over a growing rectangle; its vertical pressure times the active
// coefficient loads the wall in horizontal levels of thickness DZ, each over
// the part of the spread that the wall still reaches at that depth.  Forces
// and moments are about the root of the wing wall (x = LW).
void EATHPWING(Design& d, float X0, float YW, float CW, Row9& XP, Row9& FL, Row9& ML) {
  const COMB& cb = d.comb;
  const Real& LW = d.com3.LW;
  const Real& D = d.com2.D;
  Real& DX = d.com0.DX;
  Real& DZ = d.com0.DZ;
  Real& AWA = d.com5.AWA;

  Real KA;
  {
    const Ext t = std::tan(cb.PI / 4.0 - d.com1.PHAIR / 2.0);
    KA = t * t;
  }
  // Levels are a twentieth of the wall height at the root.
  DZ = (LW / cb.MN + cb.HW1) / 20.0;

  // Horizontal distance of the wheel line from the wall, the depth below the
  // top of the wall where its spread reaches the wall, and the loaded
  // rectangle there (sa0 across the wall, sl0 along it).
  Real s, a, sa0, sl0;
  s = cb.NNW * D + YW + CW;
  a = cb.NNW * D + YW - D + CW;
  sa0 = 2.0 * s + 0.5;
  sl0 = 2.0 * s + 0.2f;

  DX = LW / 8.0;

  // The level count, and the load and the reached wall length of each
  // level, are the same for every position of the wheel: formed once for
  // the first kCachedLevels levels, as each position would form them.
  const int nz = INT((LW / cb.MN + cb.HW1 - a) / DZ);
  // nz + 1 levels; a negative count gives none.
  const long long levels = static_cast<long long>(nz) + 1;
  auto level = [&](long long j, Real& sl, Real& dq, Real& awa) {
    Real z, sa, q;
    z = static_cast<Ext>(j - 1) * DZ;
    sa = sa0 + z;
    sl = 2.0 * z + sl0;
    q = cb.PL / (sa * sl);
    dq = KA * q * DZ;
    // Wall length reached at this depth, measured from the root: the wall
    // top falls towards the tip at 1 in MN below the tip height HW1.
    awa = LW - (z + a - cb.HW1) * cb.MN;
    if (z + a < cb.HW1) awa = LW;
  };
  constexpr int kCachedLevels = 64;
  Real level_sl[kCachedLevels], level_dq[kCachedLevels], level_awa[kCachedLevels];
  const int cached = static_cast<int>(std::clamp<long long>(levels, 0, kCachedLevels));
  for (int j = 1; j <= cached; ++j) level(j, level_sl[j - 1], level_dq[j - 1], level_awa[j - 1]);

  Real xp, F, M, sl, dq, e, w, f, m;
  for (int i = 0; i <= 8; ++i) {
    XP[i] = static_cast<Ext>(i) * DX;
    xp = static_cast<Ext>(i) * DX + X0;

    F = 0.0f;
    M = 0.0f;
    for (long long j = 1; j <= levels; ++j) {
      if (j <= kCachedLevels) {
        sl = level_sl[j - 1];
        dq = level_dq[j - 1];
        AWA = level_awa[j - 1];
      } else {
        level(j, sl, dq, AWA);
      }

      // Gap e between the root and the near edge of the loaded width, and
      // the loaded width w beyond it.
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
      // The spread lies beyond the wall here, and deeper levels reach less.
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

}  // namespace truv
