// truv: design calculation of a skew box culvert with wing walls.
//
// Reads one input deck (a file named on the command line, or standard
// input), runs the calculation and writes the two-page results report (or a
// JSON document, or a CSV sweep) to standard output.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <truv/truv.hpp>

#include "cli/check_command.hpp"
#include "cli/options.hpp"
#include "cli/output_file.hpp"
#include "cli/sweep_command.hpp"
#ifdef TRUV_SERVE
#include "server/http.hpp"
#endif

namespace {

using truv::ExitStatus;

int status(ExitStatus s) { return static_cast<int>(s); }

// Writes all of `data` to `stream` and flushes it; false if any of it could
// not be written.
bool write_all(std::FILE* stream, std::string_view data) {
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stream) != data.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && !std::ferror(stream);
}

// Reports on standard error; nothing more can be done if that fails too.
void complain(const std::string& message) { (void)write_all(stderr, "truv: " + message + "\n"); }

int output_failed(const std::string& what) {
  const int e = errno;
  complain("cannot write " + what + (e != 0 ? std::string(": ") + std::strerror(e) : ""));
  return status(ExitStatus::kOutputFailed);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away early must not kill the program silently: a
  // failed write is reported and gives its own exit status.
  std::signal(SIGPIPE, SIG_IGN);

  if (argc > 1 && std::string_view(argv[1]) == "serve") {
#ifdef TRUV_SERVE
    return truv::server::serve_main(argc - 1, argv + 1);
#else
    complain("this truv was built without 'truv serve' (it needs libboost-dev and nlohmann-json3-dev)");
    return status(ExitStatus::kUsage);
#endif
  }

  if (argc > 1 && std::string_view(argv[1]) == "check") {
    return truv::check_main(argc - 1, argv + 1, stdin, stdout, stderr);
  }

  const auto parsed = truv::parse_options(argc, argv);
  if (const auto* error = std::get_if<truv::UsageError>(&parsed)) {
    complain(error->message);
    complain("try 'truv --help' for more information");
    return status(ExitStatus::kUsage);
  }
  const truv::Options& options = std::get<truv::Options>(parsed);
  if (options.help) {
    return write_all(stdout, truv::usage_text()) ? 0 : output_failed("the help text");
  }
  if (options.quantities) {
    return write_all(stdout, truv::quantity_table(options.quantities_markdown)) ? 0
                                                                                : output_failed("the quantities");
  }
  if (options.version) {
    const std::string_view commit = truv::build_commit();
    const std::string text = "truv " + std::string(truv::version()) +
                             (commit.empty() ? "" : " (commit " + std::string(commit) + ")") + "\n";
    return write_all(stdout, text) ? 0 : output_failed("the version");
  }

  // The files written besides standard output, each checked and written the
  // same way.
  struct OutputFile {
    const char* option;
    const std::string& path;
    const char* what;
    std::string (*make)(const truv::Result&, std::string_view deck_source);
  };
  // The drawing is the same bytes from every front end for the same result,
  // so it leaves out the deck's source, which only the command line knows;
  // the calculation book names it.
  const OutputFile files[] = {
      {"--svg", options.svg_path, "drawing",
       [](const truv::Result& r, std::string_view) { return truv::svg(r); }},
      {"--pdf", options.pdf_path, "calculation book",
       [](const truv::Result& r, std::string_view s) { return truv::pdf(r, s); }}};

  // Every output is checked against the inputs and the other outputs
  // before the deck is read: a drawing over the deck would destroy it.
  std::vector<truv::OutputRequest> requests;
  for (const OutputFile& f : files) {
    if (!f.path.empty()) requests.push_back({f.option, f.path});
  }
  const auto checked = truv::check_outputs(requests, options.deck_path);
  if (const auto* error = std::get_if<std::string>(&checked)) {
    complain(*error);
    complain("try 'truv --help' for more information");
    return status(ExitStatus::kUsage);
  }
  const truv::CheckedOutputs& outputs = std::get<truv::CheckedOutputs>(checked);

  // Read the deck.
  if (options.deck_path.empty() && isatty(STDIN_FILENO)) {
    // Typed by hand: say what the program is waiting for.
    complain("reading the input deck from the terminal; end it with Ctrl-D (truv --help for more)");
  }
  const std::string source = options.deck_path.empty() ? "standard input" : options.deck_path;
  std::string leftover;
  const truv::DeckResult read = options.deck_path.empty()
                                    ? truv::read_deck(stdin, &leftover)
                                    : truv::read_deck_file(options.deck_path, &leftover);
  if (const auto* error = std::get_if<truv::DeckError>(&read)) {
    complain(truv::describe(*error, source));
    return status(ExitStatus::kBadDeck);
  }
  // Values left over are named with the file they are in.
  const std::string note = leftover.empty() ? std::string() : source + ":" + leftover;
  const truv::Deck& deck = std::get<truv::Deck>(read);

  // A sweep or a batch says it once, for the deck all its runs start from.
  if (!note.empty() && (!options.sweeps.empty() || !options.batch_path.empty())) complain(note);
  if (!options.sweeps.empty()) return truv::run_sweep_command(deck, options, stdout, stderr);
  if (!options.batch_path.empty()) return truv::run_batch_command(deck, options, stdout, stderr);

  const truv::Result result = truv::calculate(deck, options.constants, note);
  const bool json = options.format == truv::OutputFormat::kJson;
  const bool stopped = result.outcome() == truv::Outcome::kSkewStop;
  const bool refused = result.outcome() == truv::Outcome::kRefused;

  // The files first, each whole or not at all; then the main output: the
  // drawing itself with --svg -, else the report or the JSON document.
  for (const truv::CheckedOutput& output : outputs.outputs) {
    if (output.path == "-") continue;  // the main output, below
    for (const OutputFile& f : files) {
      if (output.option != f.option) continue;
      const std::string error = truv::write_output(output, f.make(result, source), f.what);
      if (!error.empty()) {
        complain(error);
        return status(ExitStatus::kOutputFailed);
      }
    }
  }
  std::string out;
  const char* what = "the report";
  if (options.svg_path == "-") {
    out = truv::svg(result);
    what = "the drawing";
  } else if (json) {
    out = truv::json(result, source);
    what = "the JSON document";
  } else if (stopped || refused) {
    out = truv::report(result);
    what = "standard output";
  } else {
    out = isatty(STDOUT_FILENO) ? truv::report_for_terminal(result) : truv::report(result);
  }
  if (!write_all(stdout, out)) return output_failed(what);
  for (const truv::DomainWarning& w : result.warnings()) complain("warning: " + w.reason);

  if (result.outcome() == truv::Outcome::kRefused) {
    complain(source + ": " + result.warning());
    return status(ExitStatus::kRefused);
  }
  if (stopped) {
    // The JSON document says why in its own words.
    if (!json) complain(result.warning());
    (void)write_all(stderr, truv::skew_stop_text());
    return status(ExitStatus::kSkewStop);
  }
  const std::string warning = result.warning();
  if (!warning.empty()) complain(warning);
  // 1 for results that are not finite numbers, 7 for a deck outside the
  // method (its warnings are above), else 0.
  return status(result.exit_status());
}
