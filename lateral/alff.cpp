#include "lateral/lateral.hpp"

namespace truv {

void ALFF(const Design&, float, float, float, Real& PR, Real& ER, Real& GR) { PR = 0.0f; ER = 0.0f; GR = 0.0f; }

}  // namespace truv
