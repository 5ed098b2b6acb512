// Fuzz target for the whole run from raw bytes: the deck reader, the
// calculation and the report, all in memory.  Non-finite figures are normal
// results of odd decks; anything a sanitizer reports is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "report/report.hpp"
#include "run/deck.hpp"
#include "run/status.hpp"
#include "run/truv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const truv::DeckResult read = truv::read_deck(bytes);
  const auto* deck = std::get_if<truv::Deck>(&read);
  if (deck == nullptr) return 0;
  const truv::Result result = truv::calculate(*deck);
  if (result.outcome != truv::Outcome::kOk) return 0;
  const std::string report = truv::SS(result.d, result.d.comd.RSH, result.EQIVM, result.K1,
                                      result.BETA0, result.BETA, result.title);
  const std::string device = truv::for_character_device(report);
  const std::string warning = truv::non_finite_warning(result);
  return report.empty() || device.empty() ? 0 : static_cast<int>(warning.size() & 0);
}
