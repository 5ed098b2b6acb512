#include "report/fields.hpp"

namespace truv {

std::string field_f(float, int w, int) { return std::string(w, 0x2a); }
std::string field_i(long, int w) { return std::string(w, 0x2a); }
std::string field_a(std::string_view, int w) { return std::string(w, 0x20); }

}  // namespace truv
