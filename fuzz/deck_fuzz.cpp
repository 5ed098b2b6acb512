// Fuzz target for the whole run from raw bytes: the deck reader, the
// calculation and every output (the report, its terminal form, the warning,
// the JSON document and the drawing), all in memory.  Non-finite figures are
// normal results of odd decks; anything a sanitizer reports is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "json/json.hpp"
#include "report/report.hpp"
#include "report/svg.hpp"
#include "report/warning.hpp"
#include <truv/deck.hpp>
#include <truv/truv.hpp>
#include "core/real.hpp"
#include "run/status.hpp"
#include "run/truv.hpp"

namespace {

// The wheel-load kernel sums the wing wall in levels of a twentieth of its
// root height from the depth a = NNW D - D + YW + 0.75 of the first level
// down, so the number of levels grows with D (1 - NNW) / (LW / MN + HW1)
// without bound.  The kernel stops once its sums can no longer change, but
// only for sensible signs of the other inputs; a deck that defeats that
// keeps the calculation busy for minutes.  That is the calculation doing
// what it is told, not a fault; such decks are left out so that the fuzzer
// spends its time on the rest.
// The estimate follows the wing-wall length of the geometry (default when
// negative, capped at 8 m) and the wheel line nearest the wall (YW = 0),
// which has the most levels.
constexpr double kMaxLevels = 20000.0;

bool too_many_wheel_load_levels(const truv::Deck& deck, const truv::Constants& c) {
  const double levels = truv::wheel_load_levels(deck, c);
  return levels > kMaxLevels && levels < 2147483648.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const truv::DeckResult read = truv::read_deck(bytes);
  if (const auto* error = std::get_if<truv::DeckError>(&read)) {
    // The program's message for an unreadable deck.
    static_cast<void>(truv::describe(*error, "fuzz"));
    return 0;
  }
  const truv::Deck& deck = std::get<truv::Deck>(read);
  const truv::Constants constants;
  if (too_many_wheel_load_levels(deck, constants)) return -1;  // not kept in the corpus

  const truv::Calculation result = truv::calculate_design(deck, constants);
  std::size_t written = truv::json_document(result).size() + truv::culvert_svg(result).size();
  if (result.outcome == truv::Outcome::kOk) {
    const std::string report = truv::SS(result);
    written += truv::for_character_device(report).size() + truv::non_finite_warning(result).size();
  }
  return static_cast<int>(written & 0);
}
