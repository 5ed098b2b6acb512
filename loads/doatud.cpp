#include <cmath>

#include "loads/loads.hpp"

namespace truv {

// Trial-wedge (Coulomb) thrust on a wing-wall section of height ZW.  The
// ground rises from the top of the wall with the embankment slope (run NN per
// metre of rise) up to the cover D above the top and is level beyond.  Trial
// planes through the heel, at the angle omega to the vertical, are tried in
// steps of 0.01 rad; the largest horizontal thrust governs.
void DOATUD(const Design& d, float ZW, Real& PH) {
  const COMB& cb = d.comb;
  const Real& PHAIR = d.com1.PHAIR;
  const Real& D = d.com2.D;

  Real PHMAX;
  PHMAX = 0.0f;
  const int N = INT(cb.PI / 2.0 / 0.01f + 1.0);
  Real omega, X, A, B, W, psi, P;
  for (int k = 1; k <= N; ++k) {
    omega = static_cast<Ext>(k - 1) * 0.01f;
    // A plane as flat as the slope never meets it, and beyond the friction
    // angle the wedge no longer pushes on the wall: stop the search.
    if (std::tan(static_cast<Ext>(omega)) > cb.NN || cb.PI / 2.0 - omega - PHAIR <= 0) break;

    // Horizontal distance from the wall to where the plane meets the slope.
    X = -std::tan(static_cast<Ext>(omega)) * ZW / (std::tan(static_cast<Ext>(omega)) / cb.NN - 1.0);
    if (D * cb.NN > X) {
      // The plane reaches the ground on the slope.
      A = (X / cb.NN + ZW) * X / 2.0;
      B = X * X / cb.NN / 2.0;
    } else {
      // The plane reaches the level ground above the crest.
      A = (D + ZW) * (D + ZW) * std::tan(static_cast<Ext>(omega)) / 2.0;
      B = D * D * cb.NN / 2.0;
    }
    W = (A - B) * cb.GS;

    // Horizontal thrust with a wall friction of a third of the friction angle.
    psi = cb.PI / 2.0 - omega - PHAIR;
    P = std::tan(static_cast<Ext>(psi)) * W /
        (std::tan(static_cast<Ext>(PHAIR) / 3.0) * std::tan(static_cast<Ext>(psi)) + 1.0);
    if (P > PHMAX) PHMAX = P;
  }
  PH = PHMAX;
}

}  // namespace truv
