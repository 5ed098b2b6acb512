// Reads a deck with the library, runs the calculation and checks what the
// report, the JSON document and the reader give; exit status 0 when all
// holds.
#include <truv/truv.hpp>

#include <cstdio>
#include <string>
#include <variant>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 2;
  const truv::DeckResult read = truv::read_deck(in);
  std::fclose(in);
  if (const auto* error = std::get_if<truv::DeckError>(&read)) {
    std::printf("%s\n", truv::describe(*error, argv[1]).c_str());
    return 1;
  }
  const truv::Result result = truv::calculate(std::get<truv::Deck>(read));
  if (result.outcome != truv::Outcome::kOk) return 1;

  int failures = 0;
  char la[32];
  std::snprintf(la, sizeof la, "%.4f", static_cast<double>(result.d.com3.LA.f()));
  std::printf("LA = %s\n", la);
  failures += std::string(la) != "11.7321";
  failures += truv::results_report(result).find("   11.7321    5.1962    6.5359\r\n") == std::string::npos;
  failures += truv::json_document(result).find("\"status\": \"ok\"") == std::string::npos;
  failures += truv::culvert_svg(result).find("<svg") == std::string::npos;

  // A structured error: line, column, offending text and quantity.
  const truv::DeckResult bad = truv::read_deck(std::string("'T'\nx\n5 3 10 .5 .5 .5 3 abc\n"));
  const auto* error = std::get_if<truv::DeckError>(&bad);
  failures += error == nullptr || error->line != 3 || error->column != 19 ||
              error->text != "abc" || error->quantity != "SITA";
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
