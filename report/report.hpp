#pragma once

#include <string>

#include "run/truv.hpp"

namespace truv {

// The two-page results report as it is written to a file: every line ended
// by CR LF, the page eject as the line CR FF.
std::string SS(const Calculation& c);

// Rewrites file-form report text for a character device (a terminal): the
// first character of each line is carriage control and is not printed, and
// the line end comes before each line instead of after it.
std::string for_character_device(const std::string& file_text);

}  // namespace truv
