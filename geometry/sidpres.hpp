#pragma once

#include "core/blocks.hpp"

namespace truv {

// The longest wing wall the geometry takes: a longer LW, given or by
// default, is cut to it.
inline constexpr float kLongestWingWall = 8.0f;

// Skew geometry: outer section, side-wall lengths and their parts, earth
// heights, wing-wall length and shape factors.  Returns false when the skew
// angle is too small for the culvert length (L/2 > LB); the run must then
// stop, and the quantities after the check are left unset.
bool SIDPRES(Design& d);

// q^0.5 rounded to single precision exactly as std::pow(q, 0.5L) stored in
// a float gives it, for every q (the shape factors ALFA and ALFB).
float square_root_word(Ext q);

}  // namespace truv
