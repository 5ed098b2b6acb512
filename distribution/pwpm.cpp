#include "distribution/distribution.hpp"

namespace truv {

void PWPM(Design&, float, float, float, float) {}

}  // namespace truv
