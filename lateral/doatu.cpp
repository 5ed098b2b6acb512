#include "lateral/lateral.hpp"

namespace truv {

// The face is x = 0 .. BW wide with retained height h(x) = HS + x/XN; each
// vertical line carries KC GS h^2/2 acting h/3 above the base.  The results
// are the exact integrals over the width.
void DOATU(const Design& d, float hs, float bw, float xn, Real& PR, Real& ER, Real& GR, float kc) {
  // The arguments enter every formula at extended precision.
  const Ext HS = hs;
  const Ext BW = bw;
  const Ext XN = xn;
  const Ext KC = kc;
  const Real& GS = d.comb.GS;

  PR = KC * GS / 2.0 *
       (HS * HS * BW + BW * BW * HS / XN + BW * BW * BW / (3.0 * XN * XN));
  if (PR > 0) {
    ER = KC * GS / 2.0 *
         (HS * HS * BW * BW / 2.0 + 0.6666667f * HS * BW * BW * BW / XN +
          BW * BW * BW * BW / (4.0 * XN * XN)) /
         PR;
    GR = KC * GS / 6.0 *
         (HS * HS * HS * BW + 1.5 * HS * HS * BW * BW / XN + HS * BW * BW * BW / (XN * XN) +
          BW * BW * BW * BW / (4.0 * XN * XN * XN)) /
         PR;
  } else {
    ER = 0.0f;
    GR = 0.0f;
  }
}

}  // namespace truv
