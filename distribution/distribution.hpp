#pragma once

#include "core/blocks.hpp"

namespace truv {

// Nine-row horizontal pressure at one section point: fills the seven working
// columns Y, DDY, Z, BE, PPY, P0, PY of COMC.  X is the distance from the
// inner end, D the cover depth, BBE the subgrade coefficient of the side and
// S the side sign (-1 side A, +1 side B).
void PWPM(Design& d, float X, float D, float BBE, float S);

// Cover depths, vertical pressures, pressure tables and equivalent
// coefficients at the seven section points; replaces PA1 and PB1.
void ENR(Design& d);

}  // namespace truv
