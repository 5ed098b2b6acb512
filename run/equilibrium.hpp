// The equilibrium check of an assembled and solved spring system.
#pragma once

#include <truv/equilibrium.hpp>

#include "springs/springs.hpp"

namespace truv {

EquilibriumCheck equilibrium_check(const SpringSystem& system);

}  // namespace truv
