// truv: design calculation of a skew box culvert with wing walls.
//
// Reads one input deck (a file named on the command line, or standard
// input), runs the calculation and writes the two-page results report to
// standard output.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "report/report.hpp"
#include "run/deck.hpp"
#include "run/status.hpp"
#include "run/truv.hpp"

#ifndef TRUV_VERSION
#define TRUV_VERSION "unknown"
#endif

namespace {

using truv::ExitStatus;

constexpr const char* kUsage =
    "Usage: truv [OPTION]... [DECK]\n"
    "Design calculation of a skew reinforced-concrete box culvert with wing walls.\n"
    "\n"
    "Reads the input deck DECK (standard input when DECK is absent or '-') and\n"
    "writes the two-page results report to standard output.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    the report was written\n"
    "  1    the report was written, but some results are not finite numbers\n"
    "       (a warning on standard error names them)\n"
    "  2    the skew angle is too small for the culvert length: no report\n"
    "  3    the output could not be written whole\n"
    "  64   the command line is wrong\n"
    "  255  the input deck could not be read: no report\n";

// Writes all of `data` to `stream`; false if any of it could not be written.
bool write_all(std::FILE* stream, std::string_view data) {
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stream) != data.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && !std::ferror(stream);
}

// Reports on standard error; nothing more can be done if that fails too.
void complain(const std::string& message) {
  const std::string line = "truv: " + message + "\n";
  (void)write_all(stderr, line);
}

int output_failed(const char* what) {
  complain(std::string("cannot write ") + what + ": " + std::strerror(errno));
  return static_cast<int>(ExitStatus::kOutputFailed);
}

struct Options {
  std::string deck_path;  // empty: standard input
};

int usage_error(const std::string& message) {
  complain(message);
  complain("try 'truv --help' for more information");
  return static_cast<int>(ExitStatus::kUsage);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away early must not kill the program silently: a
  // failed write is reported and gives its own exit status.
  std::signal(SIGPIPE, SIG_IGN);

  Options options;
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!only_operands && (arg == "-h" || arg == "--help")) {
      return write_all(stdout, kUsage) ? 0 : output_failed("the help text");
    }
    if (!only_operands && (arg == "-V" || arg == "--version")) {
      return write_all(stdout, "truv " TRUV_VERSION "\n") ? 0 : output_failed("the version");
    }
    if (!only_operands && arg == "--") {
      only_operands = true;
      continue;
    }
    if (!only_operands && arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + std::string(arg) + "'");
    }
    if (!options.deck_path.empty()) return usage_error("only one input deck can be given");
    options.deck_path = arg == "-" ? std::string() : std::string(arg);
  }

  const std::string source = options.deck_path.empty() ? "standard input" : options.deck_path;
  std::FILE* in = stdin;
  if (!options.deck_path.empty()) {
    in = std::fopen(options.deck_path.c_str(), "rb");
    if (in == nullptr) {
      complain("cannot open input deck '" + options.deck_path + "': " + std::strerror(errno));
      return static_cast<int>(ExitStatus::kBadDeck);
    }
  }
  truv::DeckResult read = truv::read_deck(in);
  if (in != stdin) std::fclose(in);
  if (const auto* error = std::get_if<truv::DeckError>(&read)) {
    complain(source + ":" + std::to_string(error->line) + ":" + std::to_string(error->column) +
             ": " + error->message);
    return static_cast<int>(ExitStatus::kBadDeck);
  }
  const truv::Deck& deck = std::get<truv::Deck>(read);

  const truv::Result result = truv::calculate(deck);
  if (result.outcome == truv::Outcome::kSkewStop) {
    if (!write_all(stdout, truv::skew_stop_output())) return output_failed("standard output");
    (void)write_all(stderr, truv::skew_stop_text());
    return static_cast<int>(ExitStatus::kSkewStop);
  }

  std::string report = truv::SS(result.d, result.d.comd.RSH, result.EQIVM, result.K1,
                                result.BETA0, result.BETA, result.title);
  if (isatty(STDOUT_FILENO)) report = truv::for_character_device(report);
  if (!write_all(stdout, report)) return output_failed("the report");

  const std::string warning = truv::non_finite_warning(result);
  if (!warning.empty()) {
    complain(warning);
    return static_cast<int>(ExitStatus::kNonFinite);
  }
  return static_cast<int>(ExitStatus::kOk);
}
