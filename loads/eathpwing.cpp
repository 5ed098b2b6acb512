#include "loads/loads.hpp"

namespace truv {

void EATHPWING(Design&, float, float, float, Row9&, Row9&, Row9&) {}

}  // namespace truv
