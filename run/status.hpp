// Exit statuses of the program and the texts of the run's own stops.
#pragma once

#include <string>

#include "run/truv.hpp"

namespace truv {

enum class ExitStatus : int {
  kOk = 0,
  kNonFinite = 1,     // report written, some results undefined
  kSkewStop = 2,      // skew angle too small: no report
  kOutputFailed = 3,  // the output could not be written whole
  kUsage = 64,        // bad command line
  kBadDeck = 255,     // unreadable input deck
};

// The two lines the skew check writes to standard output.
std::string skew_stop_output();
// The stop text that follows on standard error.
std::string skew_stop_text();

}  // namespace truv
