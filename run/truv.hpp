// The driver and the calculation as one pure step from a deck to the filled
// shared design quantities.
#pragma once

#include "run/blocks.hpp"
#include "run/deck.hpp"
#include "springs/springs.hpp"

namespace truv {

enum class Outcome {
  kOk,        // every stage ran
  kSkewStop,  // the skew angle is too small for the culvert length
};

// Copies the input into the blocks, forms the radian angles and runs the
// stages in their fixed order.  RSH, EQIVM and K1 are handed on to the
// compatibility system.  Stops after the geometry on the skew check.
Outcome TRUV(Design& d, float B, float H, float D, float DOFF, float L, float T1, float T2,
             float T3, float PL, float PHL, float SITA, float WSITA, float BETA0, float BETA,
             Real& RSH, Real& EQIVM, Real& K1, SpringSystem* keep = nullptr);

// The built-in material constants.
struct Constants {
  float GS = 19.0f;   // unit weight of the soil, kN/m3
  float GC = 24.5f;   // unit weight of the concrete, kN/m3
  float K0 = 0.5f;    // at-rest earth-pressure coefficient
  float PHAI = 30.0f; // angle of internal friction, degrees
  float HW1 = 1.0f;   // wing-wall height allowance, m
  float HW2 = 0.7f;   // the same for a cover below 0.3 m
};

// Everything one calculation produces.  RSH is word 1 of COMD; EQIVM and K1
// are held beside the blocks, as are the deck's BETA0 and BETA that the
// report echoes.
struct Result {
  Design d{};
  Real EQIVM{};
  Real K1{};
  Real BETA0{};
  Real BETA{};
  Title title{};
  Outcome outcome = Outcome::kOk;
  SpringSystem system{};  // the compatibility system before the solve
};

// Runs one deck: sets the constants, calls the driver.  Pure: no I/O, no
// shared state; safe to call from several threads at once.
Result calculate(const Deck& deck, const Constants& constants = {});

}  // namespace truv
