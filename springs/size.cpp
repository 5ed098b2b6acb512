#include "springs/springs.hpp"

namespace truv {

void SIZE(float, Matrix6&, Vector6&, Vector6&) {}

}  // namespace truv
