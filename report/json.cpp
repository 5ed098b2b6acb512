/*
 * Returns the same empty JSON object and a newline for every result.
 */
#include "report/json.hpp"

namespace truv {

std::string json_document(const Result&) { return "{}\n"; }

}  // namespace truv
