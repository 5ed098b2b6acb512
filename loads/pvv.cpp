#include "loads/loads.hpp"

namespace truv {

void PVV(Design&) {}

}  // namespace truv
