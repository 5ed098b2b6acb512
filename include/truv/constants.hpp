// The built-in material constants of the calculation, which a caller may
// replace (the command line's --set).
#pragma once

#include <array>
#include <string_view>

namespace truv {

struct Constants {
  float GS = 19.0f;    // unit weight of the soil, kN/m3
  float GC = 24.5f;    // unit weight of the concrete, kN/m3
  float K0 = 0.5f;     // at-rest earth-pressure coefficient
  float PHAI = 30.0f;  // angle of internal friction, degrees
  float HW1 = 1.0f;    // wing-wall height allowance, m
  float HW2 = 0.7f;    // the same for a cover below 0.3 m
};

// One replaceable constant: its name, its slot, what it is and its unit.
struct ConstantInfo {
  std::string_view name;
  float Constants::*member;
  std::string_view meaning;
  std::string_view unit;
};

// Every replaceable constant, in the order above.
inline constexpr std::array<ConstantInfo, 6> kConstants = {{
    {"GS", &Constants::GS, "unit weight of the soil", "kN/m3"},
    {"GC", &Constants::GC, "unit weight of the concrete", "kN/m3"},
    {"K0", &Constants::K0, "at-rest earth-pressure coefficient", "-"},
    {"PHAI", &Constants::PHAI, "angle of internal friction", "deg"},
    {"HW1", &Constants::HW1, "wing-wall height allowance", "m"},
    {"HW2", &Constants::HW2, "wing-wall height allowance for a cover below 0.3 m", "m"},
}};

// The constant called `name`, or nullptr.
constexpr const ConstantInfo* find_constant(std::string_view name) {
  for (const ConstantInfo& c : kConstants) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace truv
