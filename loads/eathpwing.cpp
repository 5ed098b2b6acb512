#include <algorithm>
#include <cmath>

#include "loads/loads.hpp"

namespace truv {

namespace {

// Half a unit in the last place of a float's magnitude, at extended
// precision.
Ext half_ulp(const Real& v) {
  const float m = std::fabs(v.f());
  return (static_cast<Ext>(std::nextafter(m, INFINITY)) - static_cast<Ext>(m)) / 2.0;
}

// True when adding a term of magnitude below `bound` leaves `sum` as it is.
bool settles(const Real& sum, Ext bound) {
  if (bound == 0) return true;
  return std::isfinite(sum.f()) && sum != 0 && bound < half_ulp(sum);
}

// True when no later level can change the sums F and M.  A later level has
// a load |dq'| <= |dq| (its rectangle is no smaller), and a gap e' and a
// width w' each between 0 and LW, so |f'| = |dq' w'| <= |dq| LW and
// |m'| = |f' e' + w'^2 dq' / 2| <= 1.5 |dq| LW^2; the margin covers the
// roundings of f' and m'.
bool saturated(const Real& F, const Real& M, const Real& dq, const Real& LW) {
  constexpr Ext kMargin = 1.0L + 1.0E-6L;
  const Ext q = std::fabs(static_cast<Ext>(dq));
  const Ext f_bound = q * LW * kMargin;
  const Ext m_bound = (f_bound * LW + static_cast<Ext>(LW) * LW * q / 2.0) * kMargin;
  return settles(F, f_bound) && settles(M, m_bound);
}

// The gap e between the root and the near edge of the loaded width sl of a
// level, and the loaded width w beyond it, cut to the wall length AWA the
// level reaches.  w keeps its previous value when e is neither positive nor
// zero (a NaN), as the level loop leaves it.
void loaded_width(const Real& sl, const Real& LW, const Real& xp, const Real& AWA, Real& e,
                  Real& w) {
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
}

// The wall length AWA that levels j + 1 .. levels leave behind, formed as
// the level loop forms it, and stopping where it stops.
void finish_wall_length(long long j, long long levels, const Real& DZ, const Real& sl0,
                        const Real& a, const Real& HW1, const Real& MN, const Real& LW,
                        const Real& xp, Real& AWA) {
  Real z, sl, e, w;
  // A level above the depth HW1 at which the wall top starts to fall
  // reaches the whole wall (AWA = LW), and with xp and LW not negative its
  // loaded width stays within it, so it never ends the loop.  The depth of a
  // level grows with j, so the first level below that depth is found by
  // bisection; only the few levels from there to the root are formed.
  auto above = [&](long long k) {
    z = static_cast<Ext>(k - 1) * DZ;
    return z + a < HW1;
  };
  long long lo = j + 1;
  long long hi = levels;
  if (lo > hi) return;
  if (above(hi)) {
    AWA = LW;
    return;
  }
  while (lo < hi) {
    const long long mid = lo + (hi - lo) / 2;
    if (above(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  for (j = lo; j <= levels; ++j) {
    z = static_cast<Ext>(j - 1) * DZ;
    sl = 2.0 * z + sl0;
    AWA = LW - (z + a - HW1) * MN;
    if (z + a < HW1) AWA = LW;
    loaded_width(sl, LW, xp, AWA, e, w);
    if (w < 0) break;
  }
}

}  // namespace

WheelLine wheel_line(const Design& d, float YW, float CW) {
  const COMB& cb = d.comb;
  const Real& LW = d.com3.LW;
  const Real& D = d.com2.D;
  WheelLine l;
  {
    const Ext t = std::tan(cb.PI / 4.0 - d.com1.PHAIR / 2.0);
    l.KA = t * t;
  }
  // Levels are a twentieth of the wall height at the root.
  l.DZ = (LW / cb.MN + cb.HW1) / 20.0;

  // Horizontal distance of the wheel line from the wall, the depth below the
  // top of the wall where its spread reaches the wall, and the loaded
  // rectangle there (sa0 across the wall, sl0 along it).
  Real s;
  s = cb.NNW * D + YW + CW;
  l.a = cb.NNW * D + YW - D + CW;
  l.sa0 = 2.0 * s + 0.5;
  l.sl0 = 2.0 * s + 0.2f;

  const int nz = INT((LW / cb.MN + cb.HW1 - l.a) / l.DZ);
  // nz + 1 levels; a negative count gives none.
  l.levels = static_cast<long long>(nz) + 1;

  // A wheel line whose spread starts far above the wall (a large cover with
  // NNW below 1) has a level count that grows with the cover, up to the
  // integer range.  The level loads fall off with depth, so F and M stop
  // changing long before the last level: once no later level can add half a
  // unit in the last place, every later sum rounds back to the same float,
  // and the remaining levels are skipped.  That holds when the loads cannot
  // grow in magnitude with depth and the loaded width stays within the wall
  // length:
  l.can_saturate = l.KA >= 0 && l.DZ > 0 && l.sa0 > 0 && l.sl0 > 0 && cb.MN >= 0 && LW >= 0 &&
                   std::isfinite(cb.PL.f()) && std::isfinite(l.KA.f()) &&
                   std::isfinite(l.DZ.f()) && std::isfinite(l.sa0.f()) &&
                   std::isfinite(l.sl0.f()) && std::isfinite(cb.MN.f()) &&
                   std::isfinite(LW.f()) && std::isfinite(l.a.f()) && std::isfinite(cb.HW1.f());
  return l;
}

// Lateral pressure of one line of wheel loads on a wing wall, for nine load
// positions along the wall measured from its tip.  The wheel load spreads
// with depth over a growing rectangle; its vertical pressure times the active
// coefficient loads the wall in horizontal levels of thickness DZ, each over
// the part of the spread that the wall still reaches at that depth.  Forces
// and moments are about the root of the wing wall (x = LW).
void EATHPWING(Design& d, float X0, float YW, float CW, Row9& XP, Row9& FL, Row9& ML,
               long long* budget) {
  const COMB& cb = d.comb;
  const Real& LW = d.com3.LW;
  Real& DX = d.com0.DX;
  Real& DZ = d.com0.DZ;
  Real& AWA = d.com5.AWA;

  const WheelLine line = wheel_line(d, YW, CW);
  const Real& KA = line.KA;
  const Real& a = line.a;
  const Real& sa0 = line.sa0;
  const Real& sl0 = line.sl0;
  const long long levels = line.levels;
  const bool can_saturate = line.can_saturate;
  DZ = line.DZ;

  DX = LW / 8.0;

  // The level count, and the load and the reached wall length of each
  // level, are the same for every position of the wheel: formed once for
  // the first kCachedLevels levels, as each position would form them.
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

  // The loop works on local copies of the words it reads and of the wall
  // length it leaves in AWA, so that they stay in registers: a store to a
  // word of the blocks could otherwise change any other word as far as the
  // compiler can tell.  The values, and so every result, are the same.
  const Real lw = LW;
  const Real mn = cb.MN, hw1 = cb.HW1;
  Real awa = AWA;
  Real xp, F, M, sl, dq, e, w, f, m;
  for (int i = 0; i <= 8; ++i) {
    XP[i] = static_cast<Ext>(i) * DX;
    xp = static_cast<Ext>(i) * DX + X0;
    const bool saturates = can_saturate && xp >= 0 && std::isfinite(xp.f());

    F = 0.0f;
    M = 0.0f;
    for (long long j = 1; j <= levels; ++j) {
      // Out of level sums: the caller refuses the deck and reads nothing.
      if (budget != nullptr && (*budget)-- <= 0) return;
      if (j <= kCachedLevels) {
        sl = level_sl[j - 1];
        dq = level_dq[j - 1];
        awa = level_awa[j - 1];
      } else {
        level(j, sl, dq, awa);
      }

      loaded_width(sl, lw, xp, awa, e, w);
      // The spread lies beyond the wall here, and deeper levels reach less.
      if (w < 0) break;

      f = dq * w;
      m = f * e + w * w * dq / 2.0;
      F = F + f;
      M = M + m;

      if (saturates && j > kCachedLevels && saturated(F, M, dq, lw)) {
        // The last position leaves its last level's wall length in AWA;
        // earlier ones are overwritten by the next position's first level.
        if (i == 8) finish_wall_length(j, levels, DZ, sl0, a, hw1, mn, lw, xp, awa);
        break;
      }
    }
    AWA = awa;
    FL[i] = F;
    ML[i] = M;
  }
}

}  // namespace truv
