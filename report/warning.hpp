#pragma once

#include <string>

#include "run/truv.hpp"

namespace truv {

// One warning naming every reported quantity that is not a finite number,
// and the likely causes where the deck shows them; empty when every reported
// quantity is finite.
std::string non_finite_warning(const Calculation& result);

}  // namespace truv
