// Fuzz target for the whole run from raw bytes: the deck reader, the
// calculation and every output (the report, its terminal form, the warning,
// the JSON document, the drawing and the calculation book), all in memory.  Non-finite figures are
// normal results of odd decks; anything a sanitizer reports is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "json/json.hpp"
#include "report/report.hpp"
#include "drawing/pdf.hpp"
#include "drawing/svg.hpp"
#include "report/warning.hpp"
#include <truv/deck.hpp>
#include "core/real.hpp"
#include "run/status.hpp"
#include "run/truv.hpp"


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

  const truv::Calculation result = truv::calculate_design(deck, constants);
  std::size_t written = truv::json_document(result).size() + truv::culvert_svg(result).size() +
                        truv::stop_reason(result).size();
  if (result.outcome == truv::Outcome::kOk) {
    const std::string report = truv::SS(result);
    written += truv::for_character_device(report).size() + truv::non_finite_warning(result).size();
    written += truv::calculation_book(result, report, truv::RunInfo{}).size();
  }
  return static_cast<int>(written & 0);
}
