#include "distribution/distribution.hpp"

namespace truv {

// Horizontal earth pressure on a side wall at nine heights, bottom first.
// At each height the at-rest pressure of the depth below the ground surface
// is reduced (side A, S = -1) or increased (side B, S = +1) by the subgrade
// reaction to the box's rigid-body movement across the axis; side A also
// carries the horizontal surcharge.  The reaction coefficient grows linearly
// with depth, reaching BBE at the reference height HAREF.
void PWPM(Design& d, float X, float D, float BBE, float S) {
  const COM2& c2 = d.com2;
  const COM4& c4 = d.com4;
  const COM0& c0 = d.com0;
  const COMB& cb = d.comb;
  COMC& cc = d.comc;

  // The surcharge acts on side A only.
  Real W;
  if (S < 0.0f) {
    W = 1.0;
  } else {
    W = 0.0;
  }

  for (int i = 1; i <= 9; ++i) {
    const int r = i - 1;
    cc.Y[r] = c2.H0 / 8.0 * (i - 1);
    // Movement of the wall across the box at (X, Y).
    cc.DDY[r] = c0.SI * X + c0.DY + c0.SZ * cc.Y[r];
    // Depth below the ground surface.
    cc.Z[r] = D + c2.H0 - cc.Y[r];
    cc.BE[r] = cc.Z[r] / c4.HAREF * BBE;
    cc.PPY[r] = cc.DDY[r] * cc.BE[r];
    cc.P0[r] = cc.Z[r] * cb.K0 * cb.GS;
    cc.PY[r] = S * cc.PPY[r] + cc.P0[r] + W * cb.PHL;
  }
}

}  // namespace truv
