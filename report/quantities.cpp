/*
 * Describes the words of a Calculation as data: a constexpr table gives each one a name, unit,
 * group, meaning and byte offset, and the functions below it read a result through that table. The
 * table is copied once into a static vector, and both the key index and the pointers handed to
 * callers refer to entries of that vector, so it must stay unchanged once built. Values are not
 * stored here; they are fetched from the Calculation passed in, by offset, at the moment of the
 * call. On top of this sit the rules for a result: which words survive a stop, which count as
 * undefined, and which single outcome sums it up.
 */
#include "report/quantities.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace truv {
namespace {

using G = QuantityGroup;

// offsetof is only guaranteed to work on a standard-layout type, and value() adds the offset to
// the address of the Calculation and copies the bytes found there. A virtual function or a mix of
// public and private data members in Calculation would end the build here. The check says nothing
// about the type of a word: value() copies sizeof(float) bytes whatever the member is, so an entry
// must name a word stored as a float.
static_assert(std::is_standard_layout_v<Calculation>,
              "the quantities are found by their offsets in a Calculation");

// What each pressure-table column holds.
constexpr std::string_view kMeaningY = "height of each pressure-table row above the bottom of the box";
// TRUV_ROW finds these constants by pasting kMeaning in front of the column's member name, so the
// two spellings have to change together or the table no longer compiles. The nine entries of a
// column share one text; only their row and offset differ. The views point at string literals,
// which live as long as the program, so copying an entry never leaves its meaning dangling.
constexpr std::string_view kMeaningA0PY = "horizontal earth pressure at section point A0";
constexpr std::string_view kMeaningA01PY = "horizontal earth pressure at section point A01";
constexpr std::string_view kMeaningB0PY = "horizontal earth pressure at section point B0";
constexpr std::string_view kMeaningA11PY = "horizontal earth pressure at section point A11";
constexpr std::string_view kMeaningB11PY = "horizontal earth pressure at section point B11";
constexpr std::string_view kMeaningA1PY = "horizontal earth pressure at section point A1";
constexpr std::string_view kMeaningB1PY = "horizontal earth pressure at section point B1";

// A word of the shared design quantities, named as in its block.
#define TRUV_WORD(group, unit, block, word, meaning) \
  ReportQuantity { #word, 0, unit, group, offsetof(Calculation, d.block.word), meaning, 4 }

// A word of the blocks that the report does not print.
#define TRUV_UNPRINTED(group, unit, block, word, meaning) \
  ReportQuantity { #word, 0, unit, group, offsetof(Calculation, d.block.word), meaning, -1 }

// A value held beside the blocks.
#define TRUV_HELD(group, unit, word, meaning) \
  ReportQuantity { #word, 0, unit, group, offsetof(Calculation, word), meaning, 4 }

// Row `row` (1 to 9) of a pressure table.
#define TRUV_ROW(row, name) \
  ReportQuantity {                                                                      \
    #name, row, #name[0] == 'Y' ? "m" : "kN/m2", G::kHorizontalPressure,                \
        offsetof(Calculation, d.comc.name) + (row - 1) * sizeof(Real), kMeaning##name, 4  \
  }
// The eight columns of one row, in the order of the table head, so that listing rows 1 to 9 gives
// the table row by row instead of column by column. Row 3 of A0PY, for example, gets the offset of
// d.comc.A0PY plus 2 * sizeof(Real), the unit kN/m2 and the key "A0PY(3)"; the Y entry of the same
// row gets the unit m. The row is not checked: 0 or 10 would compile and point at a word outside
// the nine rows. There is no comma at the end, so the caller writes it.
#define TRUV_TABLE_ROW(row)                                                               \
  TRUV_ROW(row, Y), TRUV_ROW(row, A0PY), TRUV_ROW(row, A01PY), TRUV_ROW(row, B0PY),      \
      TRUV_ROW(row, A11PY), TRUV_ROW(row, B11PY), TRUV_ROW(row, A1PY), TRUV_ROW(row, B1PY)

// The table as data, laid out when the program is compiled.
constexpr ReportQuantity kTable[] = {
    // Page 1.
    TRUV_WORD(G::kInput, "deg", com1, SITA,
              "skew angle of the culvert"),
    TRUV_WORD(G::kInput, "deg", com1, WSITA,
              "wing-wall angle"),
    TRUV_WORD(G::kInput, "m", com2, D,
              "earth cover over the top slab"),
    TRUV_WORD(G::kInput, "m", com2, B,
              "inner width of the box"),
    TRUV_WORD(G::kInput, "m", com2, H,
              "inner height of the box"),
    TRUV_WORD(G::kInput, "m", com2, L,
              "length of the culvert along its axis"),
    TRUV_WORD(G::kInput, "m", com2, T1,
              "thickness of the top slab"),
    TRUV_WORD(G::kInput, "m", com2, T2,
              "thickness of the bottom slab"),
    TRUV_WORD(G::kInput, "m", com2, T3,
              "thickness of the side walls"),

    TRUV_WORD(G::kConstants, "kN/m3", comb, GS,
              "unit weight of the soil"),
    TRUV_WORD(G::kConstants, "kN/m3", comb, GC,
              "unit weight of the concrete"),
    TRUV_WORD(G::kConstants, "-", comb, K0,
              "at-rest earth-pressure coefficient"),
    TRUV_WORD(G::kConstants, "deg", comb, PHAI,
              "angle of internal friction of the soil"),
    TRUV_WORD(G::kInput, "-", comb, NN,
              "slope ratio of the embankment"),
    TRUV_WORD(G::kInput, "-", comb, NNW,
              "slope ratio used for the wing walls"),
    TRUV_WORD(G::kInput, "-", comb, MN,
              "slope ratio in front of the wing walls"),
    TRUV_WORD(G::kInput, "m", com3, LW,
              "wing-wall length: the input, or its default or cap when the input is 0 or too long"),

    TRUV_HELD(G::kInput, "-", BETA,
              "reaction coefficient of the side walls, as given in the deck"),
    TRUV_HELD(G::kInput, "-", BETA0,
              "reaction coefficient of the bottom slab, as given in the deck"),
    TRUV_WORD(G::kInput, "kN", comb, PL,
              "concentrated wheel load on the embankment"),
    TRUV_WORD(G::kInput, "kN/m2", comb, PHL,
              "horizontal surcharge pressure on the side walls"),

    TRUV_WORD(G::kGeometry, "m", com4, DA1,
              "cover at the inner end of side wall A, HA1 - H0"),
    TRUV_WORD(G::kGeometry, "m", com2, B0,
              "outer width of the box, B + 2 T3"),
    TRUV_WORD(G::kGeometry, "m", com2, H0,
              "outer height of the box, T1 + T2 + H"),
    TRUV_WORD(G::kGeometry, "-", com1, NX,
              "slope ratio of the embankment along the culvert axis, NN / sin(SITA) (the report prints it with M)"),
    TRUV_WORD(G::kGeometry, "-", com1, NY,
              "slope ratio of the embankment across the axis, NN / cos(SITA) (the report prints it with M)"),
    TRUV_WORD(G::kGeometry, "m", com3, LA,
              "length of side wall A, the long side"),
    TRUV_WORD(G::kGeometry, "m", com3, LA1,
              "part of side wall A under the rising embankment slope"),
    TRUV_WORD(G::kGeometry, "m", com3, LA2,
              "rest of side wall A, under the full cover"),
    TRUV_WORD(G::kGeometry, "m", com3, LB,
              "length of side wall B, the short side"),
    TRUV_WORD(G::kGeometry, "m", com3, LB11,
              "share of side wall B along the wing wall, cos(SITA) LW capped at LB"),
    TRUV_WORD(G::kGeometry, "m", com3, LB1,
              "part of side wall B under the rising embankment slope"),
    TRUV_WORD(G::kGeometry, "m", com3, LBB,
              "LB1 - LB11, not below 0"),
    TRUV_WORD(G::kGeometry, "m", com3, LB2,
              "rest of side wall B, LB - LB1"),
    TRUV_WORD(G::kGeometry, "m", com4, HA1,
              "earth height (wall plus cover) at the inner end of side wall A"),
    TRUV_WORD(G::kGeometry, "m", com4, HB11,
              "earth height on side wall B at distance LB11 from its outer end"),
    TRUV_WORD(G::kGeometry, "m", com4, HB1,
              "earth height at the inner end of side wall B"),
    TRUV_WORD(G::kGeometry, "-", com9, ALFA,
              "shape factor of side wall A, (AP / (H0 LA)) to the power 0.5"),
    TRUV_WORD(G::kGeometry, "-", com9, ALFB,
              "shape factor of side wall B, (AP / (H0 LB)) to the power 0.5"),

    TRUV_WORD(G::kWingWalls, "kN", com8, PWAX,
              "wing-wall load of side A along the culvert axis"),
    TRUV_WORD(G::kWingWalls, "kN", com8, PWAY,
              "wing-wall load of side A across the axis"),
    TRUV_WORD(G::kWingWalls, "kN", com8, PWBX,
              "wing-wall load of side B along the culvert axis"),
    TRUV_WORD(G::kWingWalls, "kN", com8, PWBY,
              "wing-wall load of side B across the axis"),
    TRUV_WORD(G::kWingWalls, "kN m", com8, MW,
              "moment of the wing-wall loads"),

    TRUV_WORD(G::kResultants, "kN/m", com6, PA1,
              "earth-pressure resultant on the first strip of side wall A, per metre of wall, from the A1 pressure table"),
    TRUV_WORD(G::kResultants, "kN", com6, PA2,
              "earth-pressure resultant on the second strip of side wall A"),
    TRUV_WORD(G::kResultants, "kN", com6, PAL,
              "surcharge resultant on side wall A"),
    TRUV_WORD(G::kResultants, "kN/m", com6, PB1,
              "earth-pressure resultant on the first segment of side wall B, per metre of wall, from the B1 pressure table"),
    TRUV_WORD(G::kResultants, "kN", com6, PB2,
              "earth-pressure resultant on the second segment of side wall B"),
    TRUV_WORD(G::kResultants, "kN", com6, PB3,
              "earth-pressure resultant on the third segment of side wall B"),
    TRUV_WORD(G::kResultants, "kN", com6, PB4,
              "earth-pressure resultant on the fourth segment of side wall B"),
    TRUV_WORD(G::kResultants, "kN", com8, PD,
              "active earth thrust on the inner cross-section above the top of the box"),
    TRUV_WORD(G::kResultants, "m", com6, EA1,
              "distance of PA1 along side wall A"),
    TRUV_WORD(G::kResultants, "m", com6, EA2,
              "distance of PA2 along side wall A"),
    TRUV_WORD(G::kResultants, "m", com6, EPAL,
              "distance of PAL along side wall A"),
    TRUV_WORD(G::kResultants, "m", com6, EB1,
              "distance of PB1 along side wall B"),
    TRUV_WORD(G::kResultants, "m", com6, EB2,
              "distance of PB2 along side wall B"),
    TRUV_WORD(G::kResultants, "m", com6, EB3,
              "distance of PB3 along side wall B"),
    TRUV_WORD(G::kResultants, "m", com6, EB4,
              "distance of PB4 along side wall B"),
    TRUV_WORD(G::kResultants, "m", com8, ED,
              "distance of PD from the outer face of side wall A, across the box"),

    TRUV_WORD(G::kVerticalLoads, "kN", com8, PV,
              "vertical earth load on the top slab"),
    TRUV_WORD(G::kVerticalLoads, "m", com8, EV,
              "lever arm of PV across the box"),
    TRUV_WORD(G::kVerticalLoads, "m", com8, FV,
              "lever arm of PV along the axis"),
    TRUV_WORD(G::kVerticalLoads, "kN", com8, PVI,
              "self-weight of the box"),
    TRUV_WORD(G::kVerticalLoads, "m", com8, EVI,
              "lever arm of PVI across the box"),
    TRUV_WORD(G::kVerticalLoads, "m", com8, FVI,
              "lever arm of PVI along the axis"),

    TRUV_WORD(G::kHeights, "m", com7, GY1A,
              "height of PA1 above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GY2A,
              "height of PA2 above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GYAP,
              "height of PAL above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GY1B,
              "height of PB1 above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GY2B,
              "height of PB2 above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GY3B,
              "height of PB3 above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GY4B,
              "height of PB4 above the bottom of the box"),
    TRUV_WORD(G::kHeights, "m", com7, GYD,
              "height of PD above the bottom of the box"),

    // BETA and BETA0 are printed here a second time, from the blocks; the
    // table keeps only their first appearance.
    TRUV_WORD(G::kCoefficients, "-", com9, BETAA,
              "reaction coefficient of side wall A (equal to BETA)"),
    TRUV_WORD(G::kCoefficients, "-", com9, BETAB,
              "reaction coefficient of side wall B (equal to BETA)"),
    TRUV_HELD(G::kCoefficients, "-", K1,
              "coefficient the report prints; nothing sets it, so it is always 0"),

    TRUV_WORD(G::kDisplacement, "-", com0, DX,
              "translation of the box along the axis"),
    TRUV_WORD(G::kDisplacement, "-", com0, DY,
              "translation of the box across the axis"),
    TRUV_WORD(G::kDisplacement, "-", com0, DZ,
              "vertical translation of the box"),
    TRUV_WORD(G::kDisplacement, "-", com0, SI,
              "rotation of the box in plan (a point across the axis at y moves -SI y along the axis)"),
    TRUV_WORD(G::kDisplacement, "-", com0, SZ,
              "rotation of the box coupling the cross direction and the height"),

    // Page 2.
    TRUV_WORD(G::kResidual, "kN", comd, RSH,
              "residual horizontal force at H0 - T1/2 above the bottom: the moment of the lateral loads the springs leave over; negative when the springs carry more"),
    TRUV_HELD(G::kResidual, "kN/m", EQIVM,
              "RSH per metre of the mean of L and LB"),

    // The pressure table, row by row, columns in the order of the table head.
    TRUV_TABLE_ROW(1), TRUV_TABLE_ROW(2), TRUV_TABLE_ROW(3), TRUV_TABLE_ROW(4), TRUV_TABLE_ROW(5),
    TRUV_TABLE_ROW(6), TRUV_TABLE_ROW(7), TRUV_TABLE_ROW(8), TRUV_TABLE_ROW(9),

    TRUV_WORD(G::kCoverDepth, "m", comc, D0A,
              "cover depth at section point A0"),
    TRUV_WORD(G::kCoverDepth, "m", comc, D01A,
              "cover depth at section point A01"),
    TRUV_WORD(G::kCoverDepth, "m", comc, D0B,
              "cover depth at section point B0"),
    TRUV_WORD(G::kCoverDepth, "m", comc, D11A,
              "cover depth at section point A11"),
    TRUV_WORD(G::kCoverDepth, "m", comc, D11B,
              "cover depth at section point B11"),
    TRUV_WORD(G::kCoverDepth, "m", comc, D1A,
              "cover depth at section point A1"),
    TRUV_WORD(G::kCoverDepth, "m", comc, D1B,
              "cover depth at section point B1"),

    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA0,
              "equivalent earth-pressure coefficient of the A0 table"),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA01,
              "equivalent earth-pressure coefficient of the A01 table"),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEB0,
              "equivalent earth-pressure coefficient of the B0 table"),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA11,
              "equivalent earth-pressure coefficient of the A11 table"),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEB11,
              "equivalent earth-pressure coefficient of the B11 table"),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEA1,
              "equivalent earth-pressure coefficient of the A1 table"),
    TRUV_WORD(G::kEquivalentCoefficients, "-", comc, KEB1,
              "equivalent earth-pressure coefficient of the B1 table"),

    // Printed under the label "ALFA(-)".
    TRUV_WORD(G::kVerticalPressure, "-", com9, ALF,
              "load-dispersion coefficient of the last vertical-pressure evaluation (printed under ALFA(-))"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV0A,
              "vertical earth pressure at section point A0"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV0B,
              "vertical earth pressure at section point B0"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV01A,
              "vertical earth pressure at section point A01"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV11A,
              "vertical earth pressure at section point A11"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV11B,
              "vertical earth pressure at section point B11"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV1A,
              "vertical earth pressure at section point A1"),
    TRUV_WORD(G::kVerticalPressure, "kN/m2", comc, PV1B,
              "vertical earth pressure at section point B1"),

    TRUV_WORD(G::kZoneWidths, "m", comc, AY11,
              "side A share of the width of the deep-cover zone at the 11 points"),
    TRUV_WORD(G::kZoneWidths, "m", comc, BY11,
              "B0 - AY11"),
    TRUV_WORD(G::kZoneWidths, "m", comc, AY1,
              "side A share of the width of the deep-cover zone at the 1 points"),
    TRUV_WORD(G::kZoneWidths, "m", comc, BY1,
              "B0 - AY1"),

    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QA0,
              "bottom-slab reaction at section point A0"),
    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QB0,
              "bottom-slab reaction at section point B0"),
    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QA01,
              "bottom-slab reaction at section point A01"),
    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QA11,
              "bottom-slab reaction at section point A11"),
    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QB11,
              "bottom-slab reaction at section point B11"),
    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QA1,
              "bottom-slab reaction at section point A1"),
    TRUV_WORD(G::kBottomSlabReaction, "kN/m2", comc, QB1,
              "bottom-slab reaction at section point B1"),

    // Words the report leaves out but the JSON document and the sweeps
    // carry, each in the group it belongs to.
    TRUV_UNPRINTED(G::kConstants, "m", comb, HW1, "wing-wall height allowance"),
    TRUV_UNPRINTED(G::kConstants, "m", comb, HW2, "wing-wall height allowance for a cover below 0.3 m"),
    TRUV_UNPRINTED(G::kConstants, "-", comb, PI, "the calculation's value of pi (3.14159)"),
    TRUV_UNPRINTED(G::kGeometry, "m", com3, LBS1, "first segment of side wall B, LB11 H0 / HB11"),
    TRUV_UNPRINTED(G::kGeometry, "m", com3, LBS2, "second segment of side wall B, LB11 - LBS1"),
    TRUV_UNPRINTED(G::kGeometry, "m", com3, LBS3, "third segment of side wall B, equal to LBB"),
    TRUV_UNPRINTED(G::kGeometry, "m", com3, LBS4, "fourth segment of side wall B, LB - LB11 - LBB"),
    TRUV_UNPRINTED(G::kGeometry, "m2", com5, AP, "plan area of the box, APT + APR"),
    TRUV_UNPRINTED(G::kGeometry, "m2", com5, APT, "triangular part of the plan area, (LA - LB) B0 / 2"),
    TRUV_UNPRINTED(G::kGeometry, "m2", com5, APR, "rectangular part of the plan area, LB B0"),
    TRUV_UNPRINTED(G::kGeometry, "m", com4, HAREF, "reference height of the reaction coefficients, equal to HA1"),
    // The side-wall forces the spring system was loaded with, before the
    // distribution stage replaced PA1 and PB1 by its section resultants.
    ReportQuantity{"PA1_SPRINGS", 0, "kN", G::kResultants, offsetof(Calculation, system.PA1),
                   "earth-pressure resultant on the first strip of side wall A that loads the spring system (before PA1 is replaced)", -1},
    ReportQuantity{"PB1_SPRINGS", 0, "kN", G::kResultants, offsetof(Calculation, system.PB1),
                   "earth-pressure resultant on the first segment of side wall B that loads the spring system (before PB1 is replaced)", -1},
    // The rotation the compatibility system solves for but keeps to itself.
    ReportQuantity{"SY", 0, "-", G::kDisplacement, offsetof(Calculation, system.X) + 3 * sizeof(Real),
                   "rotation of the box coupling the axis and the height (a point at height z moves SY z along the axis)", -1},
};


#undef TRUV_WORD
#undef TRUV_HELD
#undef TRUV_UNPRINTED
#undef TRUV_ROW
#undef TRUV_TABLE_ROW

}  // namespace

// The returned view points at a string literal and stays valid for the whole run, so callers may
// keep it without copying.
std::string_view group_name(QuantityGroup group) {
  // All the enumerators have a case and there is no default, which lets a compiler that warns
  // about unhandled enumerators point here when a group is added to QuantityGroup.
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
  // Reached only by a value that matches no enumerator, such as one cast from an integer. Without
  // this return, such a call would run off the end of a non-void function, which is undefined
  // behaviour.
  return "";
}

// Builds the text that find_report_quantity() matches, so a change of format here changes which
// keys are accepted there. Keys have to be unique over the table, because the lookup returns a
// single entry; the row number is what keeps the nine entries of a column apart.
std::string ReportQuantity::key() const {
  std::string k(name);
  // Row 0 marks a single value and adds nothing, so LA stays "LA", while A0PY with row 3 becomes
  // "A0PY(3)".
  if (row != 0) k += "(" + std::to_string(row) + ")";
  return k;
}

// The vector is filled on the first call, and the language makes that initialisation happen once
// even when several threads arrive together. It is const and never resized, so the address of an
// entry holds until the program's statics are destroyed; find_report_quantity() and
// non_finite_quantities() hand out such addresses. Bind the result to a reference: a copy has
// entries of its own, whose addresses differ from the ones those functions return.
const std::vector<ReportQuantity>& report_quantities() {
  static const std::vector<ReportQuantity> table(std::begin(kTable), std::end(kTable));
  return table;
}

// The match is exact and case-sensitive. A column name needs its row and a single value must not
// have one, so "A0PY", "A0PY(0)" and "LA(1)" all give nullptr. The pointer returned belongs to the
// static table: the caller must not delete it and has to test it for null before use.
const ReportQuantity* find_report_quantity(std::string_view key) {
  // Every key sorted once: a lookup is a binary search, so that reading all
  // the quantities of a result by key costs no more than a pass over them.
  static const std::vector<std::pair<std::string, const ReportQuantity*>> keys = [] {
    // The index owns its strings, because key() returns a temporary; a string_view of it would
    // dangle as soon as the statement ended.
    std::vector<std::pair<std::string, const ReportQuantity*>> k;
    // q has to be a reference. The address stored is that of the entry inside the static vector;
    // with a copy as the loop variable it would point at an object that is gone after the
    // iteration.
    for (const ReportQuantity& q : report_quantities()) k.emplace_back(q.key(), &q);
    // Pairs compare by string first, and by pointer only when two strings are equal, so with
    // unique keys this is plain character order. It differs from report order: "A01PY(1)" comes
    // before "A0PY(1)", because '1' sorts before 'P'.
    std::sort(k.begin(), k.end());
    return k;
  }();
  // Finds the first entry whose key is not less than the one asked for. The comparison has to be
  // the same character order the index was sorted by, otherwise the binary search could miss keys
  // that are present. Comparing against a string_view avoids building a std::string for the
  // lookup.
  const auto at = std::lower_bound(keys.begin(), keys.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  // lower_bound gives a position even when the key is absent, so equality is checked as well:
  // "A0PY" lands on "A0PY(1)" and is turned down. The test against end() must come first, because
  // a key after the last one, such as "Z", leaves nothing to dereference.
  return at != keys.end() && at->first == key ? at->second : nullptr;
}

// Decides from the catalogue entry alone, without looking at a result, so the answer for a
// quantity is the same for every calculation. It is meant to be combined with the outcome, as
// undefined() does.
bool kept_after_stop(const ReportQuantity& q) {
  // The two groups count as a whole, including the words the report does not print, such as HW1
  // and PI. The group assigned in the table therefore has an effect beyond labelling: moving a
  // quantity into or out of these groups changes whether it is shown after a stop.
  if (q.group == G::kInput || q.group == G::kConstants) return true;
  // Names are compared only for geometry words; anything from another group, such as PD or DX, is
  // turned down here.
  if (q.group != G::kGeometry) return false;
  // Whole names are compared, so "LA" keeps LA but not LA1 or LA2, and the plan areas AP, APT and
  // APR are not kept either. The spellings must equal the names in the table, which the macros
  // take from the member names. Renaming a member changes its table name but not this list, and
  // the compiler would not notice that the word had dropped out.
  for (std::string_view n : {"B0", "H0", "NX", "NY", "LA", "LB"}) {
    if (q.name == n) return true;
  }
  return false;
}

// Looks at the stored outcome, not at result_outcome(). A calculation that ran to its end but has
// one infinite word, or a warning outside the domain, still has its finite words defined; only the
// non-finite ones are undefined.
bool undefined(const ReportQuantity& q, const Calculation& result) {
  // This has to be asked before the number is looked at. A word that a stopped calculation did not
  // form may still hold a finite number such as 0, which the test below would accept as a value.
  // After a stop, PD is thus undefined whatever is stored, while LA goes on to the next test.
  if (result.outcome != Outcome::kOk && !kept_after_stop(q)) return true;
  // Kept words pass through here too, so an input that is NaN or infinite is undefined with or
  // without a stop.
  return !std::isfinite(q.value(result));
}

// Covers the whole table, including the words the report leaves out, so a NaN in SY is enough to
// make it false. The outcome is not consulted: for a stopped calculation the answer concerns only
// the stored numbers, not whether they were computed, which is why result_outcome() calls this
// after it has dealt with a stop.
bool all_finite(const Calculation& result) {
  for (const ReportQuantity& q : report_quantities()) {
    // One bad word settles the answer, so the scan ends here; non_finite_quantities() goes through
    // the whole table to name them all.
    if (!std::isfinite(q.value(result))) return false;
  }
  return true;
}

// Uses the same test over the same table as all_finite(), so the list is empty exactly when that
// function returns true. Like it, this ignores a stop: a word that undefined() rejects only
// because the calculation stopped is not listed. The pointers refer to the static table, not to
// the result, and remain usable after the result is gone.
std::vector<const ReportQuantity*> non_finite_quantities(const Calculation& result) {
  std::vector<const ReportQuantity*> out;
  for (const ReportQuantity& q : report_quantities()) {
    // Entries are added in table order, which gives the list its report order without sorting. q
    // must stay a reference here as well, since its address leaves the function.
    if (!std::isfinite(q.value(result))) out.push_back(&q);
  }
  return out;
}

// Reduces a result to one outcome by precedence: a stop first, then a non-finite number, then a
// warning outside the domain, and kOk only when none of these applies. If the calculation ran, PD
// is infinite and a warning is outside the domain, the answer is kNonFinite.
Outcome result_outcome(const Calculation& result) {
  // Returned before the scan, so that the words a stopped calculation never formed cannot turn its
  // own reason for stopping into kNonFinite.
  if (result.outcome != Outcome::kOk) return result.outcome;
  // Unlike undefined(), which judges one quantity, this lets a single non-finite word decide for
  // the whole result, even one the report does not print.
  if (!all_finite(result)) return Outcome::kNonFinite;
  for (const DomainWarning& w : result.warnings) {
    // One warning with this flag is enough. Warnings without it do not change the outcome, so kOk
    // does not mean that the list of warnings is empty.
    if (w.outside_domain) return Outcome::kOutsideDomain;
  }
  return Outcome::kOk;
}

}  // namespace truv
