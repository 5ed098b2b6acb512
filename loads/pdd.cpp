#include "loads/loads.hpp"

namespace truv {

void PDD(Design&) {}

}  // namespace truv
