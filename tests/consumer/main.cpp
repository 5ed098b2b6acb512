// Reads a deck with the library, runs the calculation and checks what the
// report, the JSON document and the reader give; exit status 0 when all
// holds.
#include <truv/truv.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const truv::DeckResult read = truv::read_deck_file(argv[1]);
  if (const auto* error = std::get_if<truv::DeckError>(&read)) {
    std::printf("%s\n", truv::describe(*error, argv[1]).c_str());
    return 1;
  }
  const truv::Result result = truv::calculate(std::get<truv::Deck>(read));
  if (result.outcome() != truv::Outcome::kOk) return 1;

  int failures = 0;
  // The reference deck's worked figures: LA 11.7321 m, PD 171.00 kN,
  // RSH 275.2787 kN (to within a unit of the fourth decimal).
  char la[32], pd[32];
  std::snprintf(la, sizeof la, "%.4f", static_cast<double>(result["LA"]));
  std::snprintf(pd, sizeof pd, "%.2f", static_cast<double>(result["PD"]));
  std::printf("LA = %s, PD = %s, RSH = %.4f\n", la, pd, static_cast<double>(result["RSH"]));
  failures += std::string(la) != "11.7321";
  failures += std::string(pd) != "171.00";
  failures += std::fabs(result["RSH"] - 275.2787) > 1.5e-4;
  failures += result.status() != "ok";
  failures += truv::report(result).find("   11.7321    5.1962    6.5359\r\n") == std::string::npos;
  failures += truv::json(result).find("\"status\": \"ok\"") == std::string::npos;
  failures += truv::svg(result).find("<svg") == std::string::npos;
  failures += truv::pdf(result, "reference.deck").rfind("%PDF-1.4", 0) != 0;

  // A structured error: line, column, offending text and quantity.
  const truv::DeckResult bad = truv::read_deck(std::string("'T'\nx\n5 3 10 .5 .5 .5 3 abc\n"));
  const auto* error = std::get_if<truv::DeckError>(&bad);
  failures += error == nullptr || error->line != 3 || error->column != 19 ||
              error->text != "abc" || error->quantity != "SITA";
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
