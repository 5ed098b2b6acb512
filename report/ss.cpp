#include "report/report.hpp"

namespace truv {

std::string SS(const Design&, Real, Real, Real, Real, Real, const Title&) { return {}; }
std::string for_character_device(const std::string& s) { return s; }

}  // namespace truv
