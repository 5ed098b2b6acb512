#pragma once

#include <string>

#include "run/truv.hpp"

namespace truv {

// One JSON document with the title, the outcome, every input quantity and
// constant and every result of the calculation.
std::string json_document(const Result& result);

}  // namespace truv
