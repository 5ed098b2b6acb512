#include "distribution/distribution.hpp"

namespace truv {

void ENR(Design&) {}

}  // namespace truv
