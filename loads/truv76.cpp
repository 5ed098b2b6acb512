#include "loads/loads.hpp"

namespace truv {

void TRUV76(const Design&, Real& ALF, float) { ALF = 0.0f; }

}  // namespace truv
