#include "loads/loads.hpp"

#include <cmath>

namespace truv {

// Vertical earth load on the top slab and self-weight of the box.  Arms
// along the axis (F) are from the inner end, arms across (E) from side A.
void PDD(Design& d) {
  const COM1& c1 = d.com1;
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  const COM5& c5 = d.com5;
  const COMB& cb = d.comb;
  COM8& c8 = d.com8;
  Real& ALF = d.com9.ALF;

  const Real& LA = c3.LA;
  const Real& LB = c3.LB;
  const Real& LA2 = c3.LA2;
  const Real& LB2 = c3.LB2;
  const Real& B0 = c2.B0;
  const Real& NX = c1.NX;
  const Real& D = c2.D;

  // Cover volume over the whole plan as if it nowhere reached D, split into
  // three algebraic parts, with its centroid.
  Real V1, V2, V3, V0, F0, E0;
  V1 = (LA - LB) * B0 / 2.0 * (LA - LB) / NX / 3.0;
  V2 = (LA - LB) * B0 / 2.0 * LB / NX;
  V3 = LB * LB / NX / 2.0 * B0;
  V0 = V1 + V2 + V3;
  F0 = (V1 * ((LA - LB) / 4.0) + V2 * ((LA - LB) / 3.0) + V3 * ((LA - LB) / 2.0 + LB / 3.0)) / V0;
  E0 = (V1 * (B0 / 4.0) + V2 * (B0 / 3.0) + V3 * (B0 / 2.0)) / V0;

  // The three cover cases are tested one after another; normally exactly
  // one holds, otherwise the last that holds stands, its ALF included.
  Real VE;
  if (std::fabs(static_cast<Ext>(LA2)) < 1.0E-10f) {
    // The cover reaches D nowhere.
    VE = V0;
    TRUV76(d, ALF, F(VE / c5.AP));
    c8.PV = ALF * VE * cb.GS;
    c8.FV = F0;
    c8.EV = E0;
  }
  if (LA2 > 0 && std::fabs(static_cast<Ext>(LB2)) < 1.0E-10f) {
    // The cover reaches D only in a corner at the inner end of side A: take
    // off the pyramid above D over the triangle LA2 by LA2 tan(SITAR).
    Real VX;
    VX = LA2 * LA2 * std::tan(static_cast<Ext>(c1.SITAR)) / 2.0 * LA2 / NX / 3.0;
    VE = V0 - VX;
    c8.FV = (V0 * F0 - VX * LA2 / 4.0) / VE;
    TRUV76(d, ALF, F(VE / c5.AP));
    c8.PV = ALF * VE * cb.GS;
    c8.EV = (V0 * E0 - VX * std::tan(static_cast<Ext>(c1.SITAR)) * LA2 / 4.0) / VE;
  }
  if (LB2 > 0) {
    // The cover reaches D along the whole inner end: the full-cover
    // rectangle and triangle, and the band LB1 where it falls to 0.  A zero
    // cover keeps a vanishing volume so that the arms stay defined.
    Real DE;
    if (std::fabs(static_cast<Ext>(D)) < 1.0E-10f) {
      DE = 1.0E-30f;
    } else {
      DE = D;
    }
    Real V4, V5, V6;
    V4 = LB2 * B0 * DE;
    V5 = (LA2 - LB2) * B0 / 2.0 * DE;
    V6 = c3.LB1 * D / 2.0 * B0;
    VE = V4 + V5 + V6;
    c8.FV = (V4 * LB2 / 2.0 + V5 * ((LA2 - LB2) / 3.0 + LB2) +
             V6 * (c2.L - c3.LB1 * 2.0 / 3.0)) /
            VE;
    TRUV76(d, ALF, F(VE / c5.AP));
    c8.PV = ALF * VE * cb.GS;
    c8.EV = (V4 * B0 / 2.0 + V5 * B0 / 3.0 + V6 * B0 / 2.0) / VE;
  }

  // Self-weight: the two slabs over the triangle and the rectangle of the
  // plan, wall A of length LA and wall B of length LB.
  const Real& H0 = c2.H0;
  const Real& T1 = c2.T1;
  const Real& T2 = c2.T2;
  const Real& T3 = c2.T3;
  const Real& APT = c5.APT;
  const Real& APR = c5.APR;
  c8.PVI = (H0 * B0 - c2.H * c2.B) * c2.L * cb.GC;
  c8.EVI = ((T1 + T2) * APT * B0 / 3.0 + (T1 + T2) * APR * B0 / 2.0 +
            (H0 - T1 - T2) * T3 * (LA * T3 / 2.0 + (B0 - T3 / 2.0) * LB)) *
           cb.GC / c8.PVI;
  c8.FVI = ((T1 + T2) * APT * ((LA - LB) / 3.0 + LB) + (T1 + T2) * APR * LB / 2.0 +
            LA * T3 * (H0 - T1 - T2) * LA / 2.0 + LB * T3 * (H0 - T1 - T2) * LB / 2.0) *
           cb.GC / c8.PVI;
}

}  // namespace truv
