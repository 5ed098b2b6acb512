#include "lateral/lateral.hpp"

namespace truv {

void PA(Design&) {}

}  // namespace truv
