// Every quantity the results report prints, as one table in report order,
// for other output forms (JSON, CSV) and for the check of undefined results.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "run/truv.hpp"

namespace truv {

// The section of the report a quantity belongs to.
enum class QuantityGroup {
  kInput,
  kConstants,
  kGeometry,
  kWingWalls,
  kResultants,
  kVerticalLoads,
  kHeights,
  kCoefficients,
  kDisplacement,
  kResidual,
  kHorizontalPressure,
  kCoverDepth,
  kEquivalentCoefficients,
  kVerticalPressure,
  kZoneWidths,
  kBottomSlabReaction,
};

// "input", "constants", "geometry", "wing walls", ..., "bottom-slab reaction".
std::string_view group_name(QuantityGroup group);

struct ReportQuantity {
  // The report label without its unit ("LA", "PWAX", "EQIVM"); a pressure
  // table column is named after its table ("A0PY", and "Y" for the heights).
  // The dispersion coefficient printed under "ALFA(-)" is "ALF".
  std::string_view name;
  // Row 1 to 9 of a table column (bottom first); 0 for a single value.
  int row = 0;
  // The unit as the label prints it: "M", "kN", "kN/M2", "kNM", "DG", "-".
  std::string_view unit;
  QuantityGroup group = QuantityGroup::kInput;
  // Where the stored word lies in a Calculation.
  std::size_t offset = 0;

  // The value exactly as the report prints it.
  float value(const Calculation& r) const {
    float v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
  }

  // "LA", or "A0PY(3)" for a table row.
  std::string key() const;
};

// The table, in the order the report prints the values: page 1, then page 2
// with the pressure table row by row (Y, A0PY, A01PY, B0PY, A11PY, B11PY,
// A1PY, B1PY for row 1, then row 2, ...).  BETA and BETA0, which the report
// echoes twice, appear once, as the caller's values.
const std::vector<ReportQuantity>& report_quantities();

// Whether every quantity of the table is a finite number.
bool all_finite(const Calculation& result);

// The entries whose value is a NaN or an infinity, in report order.
std::vector<const ReportQuantity*> non_finite_quantities(const Calculation& result);

}  // namespace truv
