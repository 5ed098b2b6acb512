#include "springs/springs.hpp"

namespace truv {

void LIVWING(Design&, Real&, Real&, Real&, SpringSystem*) {}

}  // namespace truv
