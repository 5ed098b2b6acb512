#pragma once

#include <array>
#include <string>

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
// working values in DZ, DX and AWA.  With `budget`, each level summed
// counts it down; at 0 the kernel stops with its results unfinished.
void EATHPWING(Design& d, float X0, float YW, float CW, Row9& XP, Row9& FL, Row9& ML,
               long long* budget = nullptr);

// The set-up of one wheel line on the wing wall: the active coefficient,
// the level thickness DZ, the depth a where the spread reaches the wall top,
// the loaded rectangle there, the number of levels and whether their sums
// are sure to settle long before the last level (see EATHPWING).
struct WheelLine {
  Real KA, DZ, a, sa0, sl0;
  long long levels = 0;
  bool can_saturate = false;
};
WheelLine wheel_line(const Design& d, float YW, float CW);

// Wheel lines on the wing wall: 1.75 m apart on a vehicle and 1.0 m between
// vehicles, each 0.75 m in from its wheel.
inline constexpr float kWheelLineCW = 0.75f;
std::array<float, 4> wheel_line_offsets();

// Wing-wall forces and moment passed on to the box.  False, with the
// results unfinished, when the wheel-load levels do not settle within
// kWheelLoadLevelSums level sums.
bool PVV(Design& d);

// Level sums of the wheel-load kernel over the four wheel lines and nine
// positions of one deck, at most: tens of milliseconds.  Every deck of
// sensible values needs a few hundred.
inline constexpr long long kWheelLoadLevelSums = 4000000;

// More wheel-load levels than this, without the certainty that their sums
// settle early, would take the wing-wall stage seconds to hours.
inline constexpr long long kMaxWheelLoadLevels = 100000;

// Why the wing-wall stage of this deck cannot finish in bounded time, or an
// empty text when nothing shows it before the stage runs.  Reads what the
// geometry stores.
std::string wheel_load_refusal(const Design& d);
// The same after the stage ran out of level sums.
std::string wheel_load_budget_refusal(const Design& d);

}  // namespace truv
