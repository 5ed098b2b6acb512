#include "geometry/sidpres.hpp"

#include <cmath>

namespace truv {

// The square root, correctly rounded at extended precision, lies within a
// few units of its last place of pow's result; unless it lies within 2^-40
// of itself of a point halfway between two floats (about one value in
// 2^16), both round to the same float, and the far slower pow is not
// needed.
float square_root_word(Ext q) {
  if (!(q > 0) || !std::isfinite(q)) return static_cast<float>(std::pow(q, 0.5L));
  const Ext s = std::sqrt(q);
  const float f = static_cast<float>(s);
  if (!std::isfinite(f) || f == 0) return static_cast<float>(std::pow(q, 0.5L));
  // The halfway points below and above f, and room of 2^-40 s around them.
  const Ext below = (static_cast<Ext>(f) - std::nextafter(f, 0.0f)) / 2.0L;
  const Ext above = (static_cast<Ext>(std::nextafter(f, INFINITY)) - f) / 2.0L;
  const Ext offset = s - f;  // exact: s and f are within a unit of f apart
  const Ext room = s * 0x1p-40L;
  if (offset > -(below - room) && offset < above - room) return f;
  return static_cast<float>(std::pow(q, 0.5L));
}

bool SIDPRES(Design& d) {
  COM1& c1 = d.com1;
  COM2& c2 = d.com2;
  COM3& c3 = d.com3;
  COM4& c4 = d.com4;
  COM5& c5 = d.com5;
  COM9& c9 = d.com9;
  const COMB& cb = d.comb;

  c1.NX = cb.NN / std::sin(static_cast<Ext>(c1.SITAR));
  c1.NY = cb.NN / std::cos(static_cast<Ext>(c1.SITAR));
  c2.B0 = c2.B + c2.T3 + c2.T3;
  c2.H0 = c2.T1 + c2.T2 + c2.H;

  // A negative length asks for the default; exactly 0 stays 0.
  if (c3.LW < 0) c3.LW = 0.5 - c2.T3 + (c2.H0 - 0.2f - c2.T2) * cb.MN;
  if (c3.LW > kLongestWingWall) c3.LW = kLongestWingWall;

  c3.LA = c2.B0 / 2.0 / std::tan(static_cast<Ext>(c1.SITAR)) + c2.L;
  c3.LB = c2.L - c2.B0 / 2.0 / std::tan(static_cast<Ext>(c1.SITAR));

  // The short side must be at least half the culvert length.
  if (c2.L / 2.0 > c3.LB) return false;

  c3.LA1 = (c2.D - c2.DOFF) * c1.NX;
  if (c3.LA1 > c3.LA) c3.LA1 = c3.LA;
  c3.LA2 = c3.LA - c3.LA1;
  c3.LB1 = (c2.D - c2.DOFF) * c1.NX;
  if (c3.LB1 > c3.LB) c3.LB1 = c3.LB;
  c3.LB2 = c3.LB - c3.LB1;
  c3.LB11 = std::cos(static_cast<Ext>(c1.SITAR)) * c3.LW;
  if (c3.LB11 > c3.LB) c3.LB11 = c3.LB;

  // Earth height at a point of a wall: H0 plus the smaller of the full cover
  // and the distance from the outer end over NX.
  if (c2.D * c1.NX > c3.LA) {
    c4.HA1 = c3.LA / c1.NX + c2.H0;
  } else {
    c4.HA1 = c2.H0 + c2.D;
  }
  if (c2.D * c1.NX > c3.LB) {
    c4.HB1 = c3.LB / c1.NX + c2.H0;
  } else {
    c4.HB1 = c2.H0 + c2.D;
  }
  if (c3.LB11 / c1.NX > c2.D) {
    c4.HB11 = c2.H0 + c2.D;
  } else {
    c4.HB11 = c3.LB11 / c1.NX + c2.H0;
  }

  c3.LBB = c3.LB1 - c3.LB11;
  if (c3.LBB < 0) c3.LBB = 0.0f;
  c3.LBS1 = c3.LB11 / c4.HB11 * c2.H0;
  c3.LBS2 = c3.LB11 - c3.LBS1;
  c3.LBS3 = c3.LBB;
  c3.LBS4 = c3.LB - c3.LB11 - c3.LBB;

  c5.AWA = c2.H0 * c3.LA;
  c5.AWB = c2.H0 * c3.LB;
  c5.APT = (c3.LA - c3.LB) * c2.B0 / 2.0;
  c5.APR = c3.LB * c2.B0;
  c5.AP = c5.APT + c5.APR;
  c9.ALFA = square_root_word(c5.AP / c5.AWA);
  c9.ALFB = square_root_word(c5.AP / c5.AWB);
  c4.HAREF = c4.HA1;
  c4.DA1 = c4.HA1 - c2.H0;
  return true;
}

}  // namespace truv
