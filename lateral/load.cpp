#include "lateral/lateral.hpp"

namespace truv {

void LOAD(Design&) {}

}  // namespace truv
