#include "lateral/lateral.hpp"

namespace truv {

// The strip is x = 0 .. XL along the wall and y = 0 .. H0 down from its top;
// the cover at x is Z0 + x/XN and the at-rest pressure K0 GS (Z0 + x/XN + y).
// The three results are the exact integrals of that field.
void ALFF(const Design& d, float xl, float z0, float xn, Real& PR, Real& ER, Real& GR) {
  // The arguments enter every formula at extended precision.
  const Ext XL = xl;
  const Ext Z0 = z0;
  const Ext XN = xn;
  const Real& K0 = d.comb.K0;
  const Real& GS = d.comb.GS;
  const Real& H0 = d.com2.H0;

  // An empty strip without a slope run (no wing wall on side B) would make
  // XL/XN a 0/0; it carries nothing.
  if (xl == 0.0f && xn == 0.0f) {
    PR = 0.0f;
    ER = 0.0f;
    GR = 0.0f;
    return;
  }

  PR = K0 * GS / 2.0 * H0 * XL * (2.0 * Z0 + H0 + XL / XN);
  if (PR > 0) {
    // First moment about the start of the strip over the force.
    ER = K0 * GS / 2.0 * H0 *
         (XL * XL * H0 / 2.0 + XL * XL * Z0 + 0.6666667f * XL * XL * XL / XN) / PR;
    // Moment about the bottom of the wall over the force.
    GR = K0 * GS / 2.0 * H0 * H0 * (H0 * XL / 3.0 + Z0 * XL + XL * XL / (2.0 * XN)) / PR;
  } else {
    ER = 0.0f;
    GR = 0.0f;
  }
}

}  // namespace truv
