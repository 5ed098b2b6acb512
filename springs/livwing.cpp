#include <array>
#include <cmath>

#include "springs/springs.hpp"

namespace truv {

namespace {

// Two thirds, the coefficient of the moment integrals, exact to the
// precision of the arithmetic (the float 0.6666667 is a third of a float
// step too large, and the ill-conditioned solve carries that into the
// printed digits).
constexpr Ext kTwoThirds = 2.0L / 3.0L;

// One slot per segment (room for ten, segments 1 to 8 in use).
using Slots = std::array<Real, 10>;

// Stiffness of the soil springs of each segment and its first and second
// moments, for the springs along x, along y and vertical.
struct SpringTables {
  Slots KX, KXY, KXZ, KXYY, KXYZ, KXZZ;
  Slots KY, KYX, KYZ, KYXX, KYXZ, KYZZ;
  Slots KZ, KZX, KZY, KZXX, KZXY, KZYY;
};

// A full-height wall strip: e is the y of its wall, l its length, x0 its
// start along the wall, h the ground height at its start, sx and sy the run
// of the ground per metre of fall used for the x and the y springs, fx and fy
// the spring factors of its side.  The spring coefficient grows linearly with
// the depth below the ground surface.
void wall_strip(SpringTables& t, int seg, Real e, Real l, Real x0, Real h, Real sx, Real sy,
               Real fx, Real fy, Real H0) {
  const int i = seg - 1;

  // A strip of no length under a slope of no run (no wing wall, or no
  // embankment slope) carries no springs; its 1/s terms would be 0/0.
  if (!(l == 0.0 && sx == 0.0)) {
    const Real s = sx;
    Real I0, I1, I2;
    I0 = 0.5 * (2.0 * h * l * H0 - H0 * H0 * l - l * l * H0 / s);
    I1 = 0.5 * (h * l * H0 * H0 - kTwoThirds * l * H0 * H0 * H0 - l * l * H0 * H0 / (2.0 * s));
    I2 = 0.5 * (kTwoThirds * h * l * H0 * H0 * H0 - l * H0 * H0 * H0 * H0 / 2.0 -
                l * l * H0 * H0 * H0 / (3.0 * s));
    t.KX[i] = fx * I0;
    t.KXY[i] = -e * fx * I0;
    t.KXZ[i] = fx * I1;
    t.KXYY[i] = e * e * fx * I0;
    t.KXYZ[i] = -e * fx * I1;
    t.KXZZ[i] = fx * I2;
  }

  if (!(l == 0.0 && sy == 0.0)) {
    const Real s = sy;
    Real I0, I1, I2, P, Q, R, S, T, J1, J2, J3;
    I0 = 0.5 * (2.0 * h * l * H0 - H0 * H0 * l - l * l * H0 / s);
    I1 = 0.5 * (h * l * H0 * H0 - kTwoThirds * l * H0 * H0 * H0 - l * l * H0 * H0 / (2.0 * s));
    I2 = 0.5 * (kTwoThirds * h * l * H0 * H0 * H0 - l * H0 * H0 * H0 * H0 / 2.0 -
                l * l * H0 * H0 * H0 / (3.0 * s));
    P = x0 * l + l * l / 2.0;
    Q = x0 * l * l / 2.0 + l * l * l / 3.0;
    R = x0 * x0 * l + x0 * l * l + l * l * l / 3.0;
    S = x0 * x0 * l * l / 2.0 + kTwoThirds * x0 * l * l * l + l * l * l * l / 4.0;
    // The x-z product moment takes x0 l^2 here, not the x0 l^2 / 2 of Q.
    T = x0 * l * l + l * l * l / 3.0;
    J1 = 0.5 * (2.0 * h * H0 * P - H0 * H0 * P - 2.0 * H0 * Q / s);
    J2 = 0.5 * (R * (2.0 * h * H0 - H0 * H0) - 2.0 * H0 * S / s);
    J3 = 0.5 * (P * (h * H0 * H0 - kTwoThirds * H0 * H0 * H0) - H0 * H0 * T / s);
    t.KY[i] = fy * I0;
    t.KYX[i] = fy * J1;
    t.KYZ[i] = fy * I1;
    t.KYXX[i] = fy * J2;
    t.KYXZ[i] = fy * J3;
    t.KYZZ[i] = fy * I2;
  }
}

// Sum of slots 1 to 8 in segment order.
Real total(const Slots& s) {
  Real sum;
  for (int i = 0; i < 8; ++i) sum = sum + s[i];
  return sum;
}

}  // namespace

void LIVWING(Design& d, Real& RSH, Real& EQIVM, Real& /*K1*/, SpringSystem* keep) {
  const COM1& c1 = d.com1;
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  const COM4& c4 = d.com4;
  const COM5& c5 = d.com5;
  const COM6& c6 = d.com6;
  const COM7& c7 = d.com7;
  const COM8& c8 = d.com8;
  const COMB& cb = d.comb;
  COM9& c9 = d.com9;
  COM0& c0 = d.com0;
  COMC& cc = d.comc;

  const Real H0 = c2.H0;
  const Real B0 = c2.B0;
  const Real LA = c3.LA;
  const Real LB = c3.LB;

  // Both side walls take the side-wall reaction coefficient.
  c9.BETAA = c9.BETA;
  c9.BETAB = c9.BETA;

  // Spring factors: per unit of depth, relative to the reference height.
  Real fXA, fXB, fYA, fYB, fX3, fY3, f7;
  fXA = 1.0 / c4.HAREF * c9.BETAA / c9.BETA * c9.ALFA;
  fXB = 1.0 / c4.HAREF * c9.BETAB / c9.BETA * c9.ALFB;
  fYA = 1.0 / c4.HAREF * c9.BETAA * c9.ALFA;
  fYB = 1.0 / c4.HAREF * c9.BETAB * c9.ALFB;
  fX3 = 1.0 / c4.HAREF * c9.BETAB / c9.BETA * 2.0 / 3.0 * H0;
  fY3 = 1.0 / c4.HAREF * c9.BETAB * c9.ALFB * 2.0 / 3.0 * H0;
  // Under the bottom slab: the mean bearing pressure over the plan area.
  f7 = 1.0 / c4.HAREF * (c8.PV / cb.GS + c8.PVI / cb.GC) / c5.AP;

  SpringTables t{};

  // Wall A: the strip under the embankment slope, then the level strip.
  const Real zero(0.0f), level_x(1.0E30f), level_y(1.0E10f);
  wall_strip(t, 1, zero, c3.LA1, c3.LA2, c4.HA1, c1.NX, c1.NX, fXA, fYA, H0);
  wall_strip(t, 2, zero, c3.LA2, zero, c4.HA1, level_x, level_y, fXA, fYA, H0);

  // Wall B, segment 3: the triangle below the earth line that rises from the
  // bottom of the outer end, lumped at its centroid.
  {
    Real l, W, V, xc;
    l = c3.LBS1;
    W = fX3 * 0.5 * l * H0;
    V = fY3 * 0.5 * l * H0;
    xc = (LB - c3.LBS1) + l / 3.0;
    t.KX[2] = W;
    t.KXY[2] = -B0 * W;
    t.KXZ[2] = W * H0 / 3.0;
    t.KXYY[2] = B0 * B0 * W;
    t.KXYZ[2] = -B0 * W * H0 / 3.0;
    t.KXZZ[2] = W * H0 * H0 / 9.0;
    t.KY[2] = V;
    t.KYX[2] = V * xc;
    t.KYZ[2] = V * H0 / 3.0;
    t.KYXX[2] = V * xc * xc;
    t.KYXZ[2] = V * xc * H0 / 3.0;
    t.KYZZ[2] = V * (H0 / 3.0) * (H0 / 3.0);
  }

  // Wall B: the strip above the rising earth line, the strip under the
  // embankment slope and the level strip at the inner end.
  Real x4, s4;
  x4 = LB - c3.LB11;
  s4 = c3.LB11 / c4.HB11;
  wall_strip(t, 4, B0, c3.LBS2, x4, c4.HB11, s4, s4, fXB, fYB, H0);
  wall_strip(t, 5, B0, c3.LBS3, c3.LBS4, c4.HB1, c1.NX, c1.NX, fXB, fYB, H0);
  wall_strip(t, 6, B0, c3.LBS4, zero, c4.HB1, level_x, level_y, fXB, fYB, H0);

  // Bottom slab: the triangle at the oblique end (segment 7) and the
  // rectangle (segment 8).  Uniform springs; the z weights vanish at z = 0.
  {
    Real l7, tn;
    const Real b = c9.BETA0;
    l7 = LA - LB;
    tn = std::tan(static_cast<Ext>(c1.SITAR));
    const Real& l = l7;

    t.KX[6] = f7 * 0.5 * l * B0;
    t.KXY[6] = -f7 * 0.5 * l * B0 * B0 / 3.0;
    t.KXYY[6] = f7 * 0.5 * l * B0 * B0 * B0 / 6.0;
    t.KY[6] = f7 * 0.5 * l * l * tn;
    t.KYX[6] = f7 * tn * (l * l * LB / 2.0 + l * l * l * 0.1666667f);
    t.KYXX[6] = f7 * tn * (LB * LB * l * l / 2.0 + l * l * l * LB / 3.0 + l * l * l * l / 12.0);
    t.KZ[6] = b * 0.5 * l * l * tn;
    t.KZX[6] = b * tn * (l * l * LB / 2.0 + l * l * l / 6.0);
    t.KZY[6] = b * 0.5 * (l * l * l / 3.0) * tn * tn;
    t.KZXX[6] = b * tn * (LB * LB * l * l / 2.0 + l * l * l * LB / 3.0 + l * l * l * l / 12.0);
    t.KZXY[6] = b * tn * (LB * l * l * l / 3.0 + l * l * l * l / 12.0);
    t.KZYY[6] = b * (l * l * l * l / 12.0) * tn * tn * tn;

    t.KX[7] = f7 * LB * B0;
    t.KXY[7] = -f7 * 0.5 * LB * B0 * B0;
    t.KXYY[7] = f7 * LB * B0 * B0 * B0 / 3.0;
    t.KY[7] = f7 * B0 * LB;
    t.KYX[7] = f7 * 0.5 * B0 * LB * LB;
    t.KYXX[7] = f7 * B0 * LB * LB * LB / 3.0;
    t.KZ[7] = b * B0 * LB;
    t.KZX[7] = b * 0.5 * LB * LB * B0;
    t.KZY[7] = b * 0.5 * B0 * B0 * LB;
    t.KZXX[7] = b * B0 * LB * LB * LB / 3.0;
    t.KZXY[7] = b * LB * LB * B0 * B0 / 4.0;
    t.KZYY[7] = b * B0 * B0 * B0 * LB / 3.0;
  }

  const Real KX = total(t.KX), KXY = total(t.KXY), KXZ = total(t.KXZ);
  const Real KXYY = total(t.KXYY), KXYZ = total(t.KXYZ), KXZZ = total(t.KXZZ);
  const Real KY = total(t.KY), KYX = total(t.KYX), KYZ = total(t.KYZ);
  const Real KYXX = total(t.KYXX), KYXZ = total(t.KYXZ), KYZZ = total(t.KYZZ);
  const Real KZ = total(t.KZ), KZX = total(t.KZX), KZY = total(t.KZY);
  const Real KZXX = total(t.KZXX), KZXY = total(t.KZXY), KZYY = total(t.KZYY);

  // Equilibrium of the rigid box, unknowns DX, DY, DZ, SY, SI, SZ.
  Matrix6 A{};
  auto a = [&A](int i, int j) -> Real& { return A[(i - 1) + 6 * (j - 1)]; };
  a(1, 1) = KX;   a(1, 2) = 0.0;  a(1, 3) = 0.0;  a(1, 4) = KXZ;  a(1, 5) = KXY;  a(1, 6) = 0.0;
  a(2, 1) = 0.0;  a(2, 2) = KY;   a(2, 3) = 0.0;  a(2, 4) = 0.0;  a(2, 5) = KYX;  a(2, 6) = KYZ;
  a(3, 1) = 0.0;  a(3, 2) = 0.0;  a(3, 3) = KZ;   a(3, 4) = KZX;  a(3, 5) = 0.0;  a(3, 6) = KZY;
  a(4, 1) = KXZ;  a(4, 2) = 0.0;  a(4, 3) = KZX;  a(4, 4) = KXZZ + KZXX;
  a(4, 5) = KXYZ; a(4, 6) = KZXY;
  a(5, 1) = KXY;  a(5, 2) = KYX;  a(5, 3) = 0.0;  a(5, 4) = KXYZ;
  a(5, 5) = KXYY + KYXX;          a(5, 6) = KYXZ;
  a(6, 1) = 0.0;  a(6, 2) = KYZ;  a(6, 3) = KZY;  a(6, 4) = KZXY;  a(6, 5) = KYXZ;
  a(6, 6) = KYZZ + KZYY;

  // Loads: side A pushes in +y, side B in -y; the wing-wall loads act at the
  // outer ends of their walls at mid-height.
  Vector6 F{};
  F[0] = c8.PD + c8.PWAX + c8.PWBX;
  F[1] = c6.PA1 + c6.PA2 + c6.PAL - c6.PB1 - c6.PB2 - c6.PB3 - c6.PB4 + c8.PWAY + c8.PWBY;
  F[2] = c8.PV + c8.PVI;
  F[3] = c8.PD * c7.GYD + c8.PV * c8.FV + c8.PVI * c8.FVI + (c8.PWAX + c8.PWBX) * H0 / 2.0;
  F[4] = c6.PA1 * c6.EA1 + c6.PA2 * c6.EA2 + c6.PAL * c6.EPAL - c6.PB1 * c6.EB1 -
         c6.PB2 * c6.EB2 - c6.PB3 * c6.EB3 - c6.PB4 * c6.EB4 - c8.PD * c8.ED - c8.PWBX * B0 +
         c8.PWAY * LA + c8.PWBY * LB + c8.MW;
  F[5] = c6.PA1 * c7.GY1A + c6.PA2 * c7.GY2A + c6.PAL * c7.GYAP - c6.PB1 * c7.GY1B -
         c6.PB2 * c7.GY2B - c6.PB3 * c7.GY3B - c6.PB4 * c7.GY4B + c8.PV * c8.EV +
         c8.PVI * c8.EVI + (c8.PWAY + c8.PWBY) * H0 / 2.0;

  if (keep != nullptr) {
    keep->A = A;
    keep->F = F;
    keep->PA1 = c6.PA1;
    keep->PB1 = c6.PB1;
  }

  Vector6 X{};
  SIZE(6.0f, A, F, X);
  if (keep != nullptr) keep->X = X;

  c0.DX = X[0];
  c0.DY = X[1];
  c0.DZ = X[2];
  const Real SY = X[3];
  c0.SI = X[4];
  c0.SZ = X[5];
  const Real DZ = c0.DZ, SZ = c0.SZ;
  const Real BETA0 = c9.BETA0;

  // Bottom-slab reactions: vertical displacement of each point times BETA0.
  cc.QA0 = (SY * LA + DZ) * BETA0;
  cc.QA01 = ((LA - c3.LB11) * SY + DZ) * BETA0;
  cc.QA11 = ((LB - c3.LB11) * SY + DZ) * BETA0;
  cc.QA1 = DZ * BETA0;
  cc.QB0 = (SY * LB + DZ + SZ * B0) * BETA0;
  cc.QB11 = ((LB - c3.LB11) * SY + DZ + SZ * B0) * BETA0;
  cc.QB1 = (SZ * B0 + DZ) * BETA0;

  // Overturning moment of the lateral loads about the bottom of the box, and
  // the share the side-wall springs take of it; the rest is a horizontal
  // force half a slab thickness below the top.
  Real MH, MR;
  MH = c6.PA1 * c7.GY1A + c6.PA2 * c7.GY2A + c6.PAL * c7.GYAP - c6.PB1 * c7.GY1B -
       c6.PB2 * c7.GY2B - c6.PB3 * c7.GY3B - c6.PB4 * c7.GY4B + (c8.PWAY + c8.PWBY) * H0 / 2.0;
  MR = c0.DY * KYZ + c0.SI * KYXZ + c0.SZ * KYZZ;
  RSH = (MH - MR) / (H0 - c2.T1 / 2.0);
  EQIVM = RSH / ((c2.L + LB) / 2.0);
}

}  // namespace truv
