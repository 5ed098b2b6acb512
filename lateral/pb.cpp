#include "lateral/lateral.hpp"

#include <cmath>

namespace truv {

// Active thrust on the inner cross-section above the top of the box.  Across
// the section the cover rises from LB/NX at side B to LA/NX at side A (by
// B0/NY over the width) and is capped at D.
void PB(Design& d) {
  const COM1& c1 = d.com1;
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  const COMB& cb = d.comb;
  COM8& c8 = d.com8;
  COM7& c7 = d.com7;

  const Ext tka = std::tan(cb.PI / 4.0 - c1.PHAIR / 2.0);
  Real KA;
  KA = tka * tka;

  // The three cases are tested one after another; with a consistent
  // geometry exactly one holds, otherwise the last that holds stands.
  if (c3.LA2 == 0) {
    // The cover stays below D all across the section.
    Real PR, ER, GR;
    DOATU(d, F(c3.LB / c1.NX), c2.B0.f(), c1.NY.f(), PR, ER, GR, KA.f());
    c8.PD = PR;
    c8.ED = c2.B0 - ER;
    c7.GYD = c2.H0 + GR;
  }
  if (c3.LA2 > 0 && c3.LB2 == 0) {
    // The full cover D reaches across a width t next to side A.
    Real t;
    t = std::tan(static_cast<Ext>(c1.SITAR)) * c3.LA2;
    Real P1, E1, G1;
    DOATU(d, F(d.com4.HB1 - c2.H0), F(c2.B0 - t), c1.NY.f(), P1, E1, G1, KA.f());
    Real P2;
    P2 = c2.D * c2.D * KA * cb.GS * t / 2.0;
    c8.PD = P1 + P2;
    c8.ED = ((c2.B0 - E1) * P1 + P2 * t / 2.0) / c8.PD;
    c7.GYD = ((c2.H0 + G1) * P1 + (c2.H0 + c2.D / 3.0) * P2) / c8.PD;
  }
  if (c3.LB2 > 0) {
    // Full cover over the whole section: the Rankine thrust over B0.
    c8.PD = c2.D * c2.D * KA * cb.GS / 2.0 * c2.B0;
    c8.ED = c2.B0 / 2.0;
    c7.GYD = c2.D / 3.0 + c2.H0;
  }
}

}  // namespace truv
