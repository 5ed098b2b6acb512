#include "report/quantities.hpp"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <type_traits>

namespace truv {
namespace {

using G = QuantityGroup;

static_assert(std::is_standard_layout_v<Calculation>,
              "the quantities are found by their offsets in a Calculation");

// A word of the shared design quantities, named as in its block.
#define TRUV_WORD(group, unit, block, word) \
  ReportQuantity { #word, 0, unit, group, offsetof(Calculation, d.block.word) }

// A value held beside the blocks.
#define TRUV_HELD(group, unit, word) \
  ReportQuantity { #word, 0, unit, group, offsetof(Calculation, word) }

// Row `row` (1 to 9) of a pressure table.
#define TRUV_ROW(row, name) \
  ReportQuantity {                                                                      \
    #name, row, #name[0] == 'Y' ? "M" : "kN/M2", G::kHorizontalPressure,                \
        offsetof(Calculation, d.comc.name) + (row - 1) * sizeof(Real)                     \
  }
#define TRUV_TABLE_ROW(row)                                                               \
  TRUV_ROW(row, Y), TRUV_ROW(row, A0PY), TRUV_ROW(row, A01PY), TRUV_ROW(row, B0PY),      \
      TRUV_ROW(row, A11PY), TRUV_ROW(row, B11PY), TRUV_ROW(row, A1PY), TRUV_ROW(row, B1PY)

// The table as data, laid out when the program is compiled.
constexpr ReportQuantity kTable[] = {
    // Page 1.
    TRUV_WORD(G::kInput, "DG", com1, SITA),
    TRUV_WORD(G::kInput, "DG", com1, WSITA),
    TRUV_WORD(G::kInput, "M", com2, D),
    TRUV_WORD(G::kInput, "M", com2, B),
    TRUV_WORD(G::kInput, "M", com2, H),
    TRUV_WORD(G::kInput, "M", com2, L),
    TRUV_WORD(G::kInput, "M", com2, T1),
    TRUV_WORD(G::kInput, "M", com2, T2),
    TRUV_WORD(G::kInput, "M", com2, T3),

    TRUV_WORD(G::kConstants, "kN/M3", comb, GS),
    TRUV_WORD(G::kConstants, "kN/M3", comb, GC),
    TRUV_WORD(G::kConstants, "-", comb, K0),
    TRUV_WORD(G::kConstants, "DEG", comb, PHAI),
    TRUV_WORD(G::kInput, "-", comb, NN),
    TRUV_WORD(G::kInput, "-", comb, NNW),
    TRUV_WORD(G::kInput, "-", comb, MN),
    TRUV_WORD(G::kInput, "M", com3, LW),

    TRUV_HELD(G::kInput, "-", BETA),
    TRUV_HELD(G::kInput, "-", BETA0),
    TRUV_WORD(G::kInput, "kN", comb, PL),
    TRUV_WORD(G::kInput, "kN/M2", comb, PHL),

    TRUV_WORD(G::kGeometry, "M", com4, DA1),
    TRUV_WORD(G::kGeometry, "M", com2, B0),
    TRUV_WORD(G::kGeometry, "M", com2, H0),
    TRUV_WORD(G::kGeometry, "M", com1, NX),
    TRUV_WORD(G::kGeometry, "M", com1, NY),
    TRUV_WORD(G::kGeometry, "M", com3, LA),
    TRUV_WORD(G::kGeometry, "M", com3, LA1),
    TRUV_WORD(G::kGeometry, "M", com3, LA2),
    TRUV_WORD(G::kGeometry, "M", com3, LB),
    TRUV_WORD(G::kGeometry, "M", com3, LB11),
    TRUV_WORD(G::kGeometry, "M", com3, LB1),
    TRUV_WORD(G::kGeometry, "M", com3, LBB),
    TRUV_WORD(G::kGeometry, "M", com3, LB2),
    TRUV_WORD(G::kGeometry, "M", com4, HA1),
    TRUV_WORD(G::kGeometry, "M", com4, HB11),
    TRUV_WORD(G::kGeometry, "M", com4, HB1),
    TRUV_WORD(G::kGeometry, "-", com9, ALFA),
    TRUV_WORD(G::kGeometry, "-", com9, ALFB),

    TRUV_WORD(G::kWingWalls, "kN", com8, PWAX),
    TRUV_WORD(G::kWingWalls, "kN", com8, PWAY),
    TRUV_WORD(G::kWingWalls, "kN", com8, PWBX),
    TRUV_WORD(G::kWingWalls, "kN", com8, PWBY),
    TRUV_WORD(G::kWingWalls, "kNM", com8, MW),

    TRUV_WORD(G::kResultants, "kN", com6, PA1),
    TRUV_WORD(G::kResultants, "kN", com6, PA2),
    TRUV_WORD(G::kResultants, "kN", com6, PAL),
    TRUV_WORD(G::kResultants, "kN", com6, PB1),
    TRUV_WORD(G::kResultants, "kN", com6, PB2),
    TRUV_WORD(G::kResultants, "kN", com6, PB3),
    TRUV_WORD(G::kResultants, "kN", com6, PB4),
    TRUV_WORD(G::kResultants, "kN", com8, PD),
    TRUV_WORD(G::kResultants, "M", com6, EA1),
    TRUV_WORD(G::kResultants, "M", com6, EA2),
    TRUV_WORD(G::kResultants, "M", com6, EPAL),
    TRUV_WORD(G::kResultants, "M", com6, EB1),
    TRUV_WORD(G::kResultants, "M", com6, EB2),
    TRUV_WORD(G::kResultants, "M", com6, EB3),
    TRUV_WORD(G::kResultants, "M", com6, EB4),
    TRUV_WORD(G::kResultants, "M", com8, ED),

    TRUV_WORD(G::kVerticalLoads, "kN", com8, PV),
    TRUV_WORD(G::kVerticalLoads, "M", com8, EV),
    TRUV_WORD(G::kVerticalLoads, "M", com8, FV),
    TRUV_WORD(G::kVerticalLoads, "kN", com8, PVI),
    TRUV_WORD(G::kVerticalLoads, "M", com8, EVI),
    TRUV_WORD(G::kVerticalLoads, "M", com8, FVI),

    TRUV_WORD(G::kHeights, "M", com7, GY1A),
    TRUV_WORD(G::kHeights, "M", com7, GY2A),
    TRUV_WORD(G::kHeights, "M", com7, GYAP),
    TRUV_WORD(G::kHeights, "M", com7, GY1B),
    TRUV_WORD(G::kHeights, "M", com7, GY2B),
    TRUV_WORD(G::kHeights, "M", com7, GY3B),
    TRUV_WORD(G::kHeights, "M", com7, GY4B),
    TRUV_WORD(G::kHeights, "M", com7, GYD),

    // BETA and BETA0 are printed here a second time, from the blocks; the
    // table keeps only their first appearance.
    TRUV_WORD(G::kCoefficients, "-", com9, BETAA),
    TRUV_WORD(G::kCoefficients, "-", com9, BETAB),
    TRUV_HELD(G::kCoefficients, "-", K1),

    TRUV_WORD(G::kDisplacement, "-", com0, DX),
    TRUV_WORD(G::kDisplacement, "-", com0, DY),
    TRUV_WORD(G::kDisplacement, "-", com0, DZ),
    TRUV_WORD(G::kDisplacement, "-", com0, SI),
    TRUV_WORD(G::kDisplacement, "-", com0, SZ),

    // Page 2.
    TRUV_WORD(G::kResidual, "kN", comd, RSH),
    TRUV_HELD(G::kResidual, "kN/M", EQIVM),

    // The pressure table, row by row, columns in the order of the table head.
    TRUV_TABLE_ROW(1), TRUV_TABLE_ROW(2), TRUV_TABLE_ROW(3), TRUV_TABLE_ROW(4), TRUV_TABLE_ROW(5),
    TRUV_TABLE_ROW(6), TRUV_TABLE_ROW(7), TRUV_TABLE_ROW(8), TRUV_TABLE_ROW(9),

    TRUV_WORD(G::kCoverDepth, "M", comc, D0A),
    TRUV_WORD(G::kCoverDepth, "M", comc, D01A),
    TRUV_WORD(G::kCoverDepth, "M", comc, D0B),
    TRUV_WORD(G::kCoverDepth, "M", comc, D11A),
    TRUV_WORD(G::kCoverDepth, "M", comc, D11B),
    TRUV_WORD(G::kCoverDepth, "M", comc, D1A),
    TRUV_WORD(G::kCoverDepth, "M", comc, D1B),

    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA0),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA01),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEB0),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA11),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEB11),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA1),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEB1),

    // Printed under the label "ALFA(-)".
    TRUV_WORD(G::kVerticalPressure, "-", com9, ALF),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV0A),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV0B),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV01A),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV11A),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV11B),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV1A),
    TRUV_WORD(G::kVerticalPressure, "kN/M2", comc, PV1B),

    TRUV_WORD(G::kZoneWidths, "M", comc, AY11),
    TRUV_WORD(G::kZoneWidths, "M", comc, BY11),
    TRUV_WORD(G::kZoneWidths, "M", comc, AY1),
    TRUV_WORD(G::kZoneWidths, "M", comc, BY1),

    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QA0),
    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QB0),
    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QA01),
    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QA11),
    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QB11),
    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QA1),
    TRUV_WORD(G::kBottomSlabReaction, "kN/M2", comc, QB1),
};


#undef TRUV_WORD
#undef TRUV_HELD
#undef TRUV_ROW
#undef TRUV_TABLE_ROW

}  // namespace

std::string_view group_name(QuantityGroup group) {
  switch (group) {
    case G::kInput: return "input";
    case G::kConstants: return "constants";
    case G::kGeometry: return "geometry";
    case G::kWingWalls: return "wing walls";
    case G::kResultants: return "resultants";
    case G::kVerticalLoads: return "vertical loads";
    case G::kHeights: return "heights";
    case G::kCoefficients: return "coefficients";
    case G::kDisplacement: return "displacement";
    case G::kResidual: return "residual";
    case G::kHorizontalPressure: return "horizontal pressure";
    case G::kCoverDepth: return "cover depth";
    case G::kEquivalentCoefficients: return "equivalent coefficients";
    case G::kVerticalPressure: return "vertical pressure";
    case G::kZoneWidths: return "zone widths";
    case G::kBottomSlabReaction: return "bottom-slab reaction";
  }
  return "";
}

std::string ReportQuantity::key() const {
  std::string k(name);
  if (row != 0) k += "(" + std::to_string(row) + ")";
  return k;
}

const std::vector<ReportQuantity>& report_quantities() {
  static const std::vector<ReportQuantity> table(std::begin(kTable), std::end(kTable));
  return table;
}

bool all_finite(const Calculation& result) {
  for (const ReportQuantity& q : report_quantities()) {
    if (!std::isfinite(q.value(result))) return false;
  }
  return true;
}

std::vector<const ReportQuantity*> non_finite_quantities(const Calculation& result) {
  std::vector<const ReportQuantity*> out;
  for (const ReportQuantity& q : report_quantities()) {
    if (!std::isfinite(q.value(result))) out.push_back(&q);
  }
  return out;
}

}  // namespace truv
