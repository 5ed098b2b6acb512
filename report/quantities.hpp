// The quantity catalogue: every quantity an output writes (the report's in
// report order, then the words only the machine outputs carry), with its
// unit, group, meaning and printed decimals, as one table laid out when the
// program is compiled.  Every output, the library's lookups, --quantities
// and the README's glossary come from it.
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
  // The SI symbol of the machine outputs: "m", "m2", "kN", "kN/m",
  // "kN/m2", "kN/m3", "kN m", "deg", "-" (the report keeps its own).
  std::string_view unit;
  QuantityGroup group = QuantityGroup::kInput;
  // Where the stored word lies in a Calculation.
  std::size_t offset = 0;
  // One line: what it is, where it acts, its sign where it has one.
  std::string_view meaning;
  // The decimals the report prints it with; -1 when the report leaves it out.
  int decimals = -1;

  bool printed() const { return decimals >= 0; }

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
// A1PY, B1PY for row 1, then row 2, ...), then the unprinted words.  BETA
// and BETA0, which the report echoes twice, appear once, as the caller's
// values.
const std::vector<ReportQuantity>& report_quantities();

// The entry of a key ("PD", "A0PY(3)", "SY"); nullptr for another key.
const ReportQuantity* find_report_quantity(std::string_view key);

// Whether the calculation has formed q even when it stopped on the skew
// check or was refused: the input, the constants and the geometry the check
// itself needs.  Every other word of a stopped calculation was never computed.
bool kept_after_stop(const ReportQuantity& q);

// Whether q has no value in this result: never computed (after a stop) or
// not a finite number.  The same set is null in JSON, empty in CSV and NaN
// in Python.
bool undefined(const ReportQuantity& q, const Calculation& result);

// Whether every quantity of the table is a finite number.
bool all_finite(const Calculation& result);

// The entries whose value is a NaN or an infinity, in report order.
std::vector<const ReportQuantity*> non_finite_quantities(const Calculation& result);

// How the calculation ended: its stop, or kNonFinite when it ran but a
// reported quantity is not a finite number, else kOk.
Outcome result_outcome(const Calculation& result);

}  // namespace truv
