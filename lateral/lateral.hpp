#pragma once

#include "core/blocks.hpp"

namespace truv {

// At-rest pressure resultant on a full-height wall strip of length XL whose
// cover starts at Z0 and rises by 1 per XN along it (XN = 1.0E30: level).
// Reads K0, GS and H0.
void ALFF(const Design& d, float XL, float Z0, float XN, Real& PR, Real& ER, Real& GR);

// Resultant of a triangular pressure with coefficient KC on a face of width
// BW whose retained height starts at HS and rises by 1 per XN across it.
// Reads GS.
void DOATU(const Design& d, float HS, float BW, float XN, Real& PR, Real& ER, Real& GR, float KC);

// Side wall A: the two earth-pressure strips and the surcharge.
void LOAD(Design& d);
// Side wall B: the four earth-pressure pieces.
void PA(Design& d);
// Active thrust on the inner cross-section above the box.
void PB(Design& d);

}  // namespace truv
