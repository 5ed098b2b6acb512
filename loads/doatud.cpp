#include "loads/loads.hpp"

namespace truv {

void DOATUD(const Design&, float, Real& PH) { PH = 0.0f; }

}  // namespace truv
