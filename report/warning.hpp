#pragma once

#include <string>

#include "run/truv.hpp"

namespace truv {

// One warning naming every reported quantity that is not a finite number,
// and the likely causes where the deck shows them; empty when every reported
// quantity is finite.
std::string non_finite_warning(const Calculation& result);

// Why the calculation stopped (on the skew check, or refused), with the
// figures that decided it; empty for a calculation that ran.
std::string stop_reason(const Calculation& result);

// The reason of the outcome, for every outcome other than ok: the stop's
// own reason with its figures, or the reason the outcome table gives;
// empty for ok.
std::string outcome_reason(const Calculation& result);

}  // namespace truv
