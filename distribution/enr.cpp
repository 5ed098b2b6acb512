#include <cmath>

#include "distribution/distribution.hpp"
#include "loads/loads.hpp"

namespace truv {

namespace {

// Resultant per metre of wall of a nine-row pressure table: every row carries
// the full row spacing H0/8, the bottom and top rows included.
Real resultant(const Design& d, const COMC::Table& t) {
  Real P;
  P = d.com2.H0 / 8.0 *
      (t[0] + t[1] + t[2] + t[3] + t[4] + t[5] + t[6] + t[7] + t[8]);
  return P;
}

}  // namespace

// Cover depth, vertical pressure, horizontal pressure table and equivalent
// earth-pressure coefficient at the seven section points of the side walls.
//
// The cover is zero at the outer ends (A0, B0) and rises by 1 per NX along
// the walls until it reaches the full cover D at LA1 from the outer end.
// A01 and B11 lie LB11 from the outer ends, A11 as far from the inner end of
// side A as B11 from that of side B, A1 and B1 at the inner ends.
SectionCovers section_covers(const Design& d) {
  const COM1& c1 = d.com1;
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  SectionCovers s;
  s.L11 = c3.LA - c3.LB + c3.LB11;
  // Points A01 and 11, LB11 from the outer ends (A11 L11 from that of A).
  if (c3.LA1 < c3.LB11) {
    s.D01A = c2.D;
    s.D11A = c2.D;
    s.D11B = c2.D;
  } else {
    s.D01A = c3.LB11 / c1.NX;
    s.D11B = c3.LB11 / c1.NX;
    if (c3.LA1 >= s.L11) {
      s.D11A = s.L11 / c1.NX;
    } else {
      s.D11A = c2.D;
    }
  }
  // Points 1, at the inner ends.
  if (c3.LA1 < c3.LB) {
    s.D1A = c2.D;
    s.D1B = c2.D;
  } else {
    s.D1B = c3.LB / c1.NX;
    if (c3.LA1 >= c3.LA) {
      s.D1A = c3.LA / c1.NX;
    } else {
      s.D1A = c2.D;
    }
  }
  return s;
}

void ENR(Design& d) {
  const COM2& c2 = d.com2;
  const COM3& c3 = d.com3;
  const COMB& cb = d.comb;
  COM6& c6 = d.com6;
  COM9& c9 = d.com9;
  COMC& cc = d.comc;
  const Ext th = d.com1.SITAR;

  const SectionCovers covers = section_covers(d);
  const Real L11 = covers.L11;
  cc.D0A = 0.0;
  cc.D0B = 0.0;
  cc.D01A = covers.D01A;
  cc.D11A = covers.D11A;
  cc.D11B = covers.D11B;
  cc.D1A = covers.D1A;
  cc.D1B = covers.D1B;

  // Points 11: AY11 is the share of B0, reckoned from side A, under the full
  // cover; BY11 the rest, under the rising cover.
  if (c3.LA1 < c3.LB11) {
    cc.AY11 = c2.B0;
    cc.BY11 = 0.0;
  } else if (c3.LA1 >= L11) {
    cc.AY11 = 0.0;
    cc.BY11 = c2.B0;
  } else {
    cc.AY11 = (L11 - c3.LA1) * std::tan(th);
    cc.BY11 = c2.B0 - cc.AY11;
  }

  // Points 1, the inner ends.
  if (c3.LA1 < c3.LB) {
    cc.AY1 = c2.B0;
    cc.BY1 = 0.0;
  } else if (c3.LA1 >= c3.LA) {
    cc.AY1 = 0.0;
    cc.BY1 = c2.B0;
  } else {
    cc.AY1 = (c3.LA - c3.LA1) * std::tan(th);
    cc.BY1 = c2.B0 - cc.AY1;
  }

  // Vertical earth pressure: the weight of the cover times its dispersion
  // coefficient.  ALF is left holding the coefficient of the last point, B1.
  TRUV76(d, c9.ALF, cc.D0A);
  cc.PV0A = cc.D0A * cb.GS * c9.ALF;
  TRUV76(d, c9.ALF, cc.D0B);
  cc.PV0B = cc.D0B * cb.GS * c9.ALF;
  TRUV76(d, c9.ALF, cc.D01A);
  cc.PV01A = cc.D01A * cb.GS * c9.ALF;
  TRUV76(d, c9.ALF, cc.D11A);
  cc.PV11A = cc.D11A * cb.GS * c9.ALF;
  TRUV76(d, c9.ALF, cc.D11B);
  cc.PV11B = cc.D11B * cb.GS * c9.ALF;
  TRUV76(d, c9.ALF, cc.D1A);
  cc.PV1A = cc.D1A * cb.GS * c9.ALF;
  TRUV76(d, c9.ALF, cc.D1B);
  cc.PV1B = cc.D1B * cb.GS * c9.ALF;

  // Horizontal pressure tables; x is the distance from the inner end.
  PWPM(d, c3.LA, cc.D0A, F(c9.BETAA * c9.ALFA), -1.0f);
  cc.A0PY = cc.PY;
  PWPM(d, F(c3.LA - c3.LB11), cc.D01A, F(c9.BETAA * c9.ALFA), -1.0f);
  cc.A01PY = cc.PY;
  PWPM(d, F(c3.LB - c3.LB11), cc.D11A, F(c9.BETAA * c9.ALFA), -1.0f);
  cc.A11PY = cc.PY;
  PWPM(d, 0.0f, cc.D1A, F(c9.BETAA * c9.ALFA), -1.0f);
  cc.A1PY = cc.PY;
  PWPM(d, c3.LB, cc.D0B, F(c9.BETAB * c9.ALFB), 1.0f);
  // The outer-end table of side B is resolved with sin - cos of the skew
  // angle; a resolved pressure below zero (tension) is not carried.
  for (int i = 0; i < 9; ++i) {
    cc.B0PY[i] = (std::sin(th) - std::cos(th)) * cc.PY[i];
    if (cc.B0PY[i] < 0.0f) cc.B0PY[i] = 0.0;
  }
  PWPM(d, F(c3.LB - c3.LB11), cc.D11B, F(c9.BETAB * c9.ALFB), 1.0f);
  cc.B11PY = cc.PY;
  PWPM(d, 0.0f, cc.D1B, F(c9.BETAB * c9.ALFB), 1.0f);
  cc.B1PY = cc.PY;

  // Equivalent coefficient: the K of an at-rest pressure GS K z over the
  // depths d to d + H0 that has the table's resultant.
  Real P;
  P = resultant(d, cc.A0PY);
  cc.KEA0 = 2.0 * P / ((2.0 * cc.D0A + c2.H0) * c2.H0 * cb.GS);
  P = resultant(d, cc.A01PY);
  cc.KEA01 = 2.0 * P / ((2.0 * cc.D01A + c2.H0) * c2.H0 * cb.GS);
  P = resultant(d, cc.B0PY);
  cc.KEB0 = 2.0 * P / ((2.0 * cc.D0B + c2.H0) * c2.H0 * cb.GS);
  P = resultant(d, cc.A11PY);
  cc.KEA11 = 2.0 * P / ((2.0 * cc.D11A + c2.H0) * c2.H0 * cb.GS);
  P = resultant(d, cc.B11PY);
  cc.KEB11 = 2.0 * P / ((2.0 * cc.D11B + c2.H0) * c2.H0 * cb.GS);
  P = resultant(d, cc.A1PY);
  cc.KEA1 = 2.0 * P / ((2.0 * cc.D1A + c2.H0) * c2.H0 * cb.GS);
  // The section resultants at the inner ends replace the strip forces of
  // the side-wall stage for the report.
  c6.PA1 = P;
  P = resultant(d, cc.B1PY);
  cc.KEB1 = 2.0 * P / ((2.0 * cc.D1B + c2.H0) * c2.H0 * cb.GS);
  c6.PB1 = P;
}

}  // namespace truv
