// Exit statuses of the program and the texts of the run's own stops.
#pragma once

#include <string>

#include <truv/status.hpp>

namespace truv {


// The two lines the skew check writes to standard output.
std::string skew_stop_stdout();
// The stop text that follows on standard error.
std::string skew_stop_stderr();

}  // namespace truv
