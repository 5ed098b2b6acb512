#pragma once

#include <array>

#include "core/blocks.hpp"

namespace truv {

// Load-dispersion coefficient for a cover height HM (reads B0).
void TRUV76(const Design& d, Real& ALF, float HM);

// Vertical earth load on the top slab and self-weight, with lever arms.
void PDD(Design& d);

// Governing trial-wedge thrust PH (kN/m) on a wing-wall section of height ZW.
// Reads PI, PHAIR, NN, D and GS.
void DOATUD(const Design& d, float ZW, Real& PH);

using Row9 = std::array<Real, 9>;

// Wheel-load pressure on a wing wall for nine load positions.  Leaves its
// working values in DZ, DX and AWA.
void EATHPWING(Design& d, float X0, float YW, float CW, Row9& XP, Row9& FL, Row9& ML);

// Wing-wall forces and moment passed on to the box.
void PVV(Design& d);

}  // namespace truv
