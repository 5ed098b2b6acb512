#include "run/status.hpp"

namespace truv {

// List-directed output: every record starts with a blank of its own, so a
// record holding a single blank item is two blanks.
std::string skew_stop_stdout() { return "  \n # SKEW ANGLE GA CHIISAI(SIDPRES) \n"; }

std::string skew_stop_stderr() { return "\nSTOP 2222\n"; }

}  // namespace truv
