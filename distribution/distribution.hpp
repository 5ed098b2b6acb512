#pragma once

#include "core/blocks.hpp"

namespace truv {

// Nine-row horizontal pressure at one section point: fills the seven working
// columns Y, DDY, Z, BE, PPY, P0, PY of COMC.  X is the distance from the
// inner end, D the cover depth, BBE the subgrade coefficient of the side and
// S the side sign (-1 side A, +1 side B).
void PWPM(Design& d, float X, float D, float BBE, float S);

// The cover depths at the section points between the outer and the inner
// ends, and the distance L11 of A11 from the outer end of side A: a point
// farther than LA1 from the outer end has the full cover D, a nearer one
// its distance / NX.  From the geometry's words alone, so that they can be
// looked at before the stages run.
struct SectionCovers {
  Real L11, D01A, D11A, D11B, D1A, D1B;
};
SectionCovers section_covers(const Design& d);

// Cover depths, vertical pressures, pressure tables and equivalent
// coefficients at the seven section points; replaces PA1 and PB1.
void ENR(Design& d);

}  // namespace truv
