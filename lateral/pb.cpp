#include "lateral/lateral.hpp"

namespace truv {

void PB(Design&) {}

}  // namespace truv
