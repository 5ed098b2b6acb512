// The command line of truv.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <truv/constants.hpp>
#include <truv/sweep.hpp>

namespace truv {

enum class OutputFormat { kText, kJson };

struct Options {
  bool help = false;
  bool version = false;
  std::string deck_path;  // empty: standard input
  OutputFormat format = OutputFormat::kText;
  std::string svg_path;   // empty: no drawing
  std::string pdf_path;   // empty: no calculation book
  Constants constants;    // the built-in constants, with any --set applied
  std::vector<std::string> sets;    // the --set arguments as given, NAME=VALUE
  std::vector<std::string> sweeps;  // the --sweep arguments as given, NAME=FROM:TO:STEP
  std::string batch_path;  // --batch FILE, a table of decks ('-': standard input); empty: none
  std::vector<std::string> columns;  // --columns A,B,... (empty: every column)
  int jobs = 0;             // --jobs N (0: one per processor)
  long max_runs = kDefaultMaxRuns;  // --max-runs N
  // --quantities: the quantity catalogue as a table (or, with
  // --quantities=markdown, as the README's glossary).
  bool quantities = false;
  bool quantities_markdown = false;
  long part = 1, parts = 1; // --part K/N
};

// Limits of the numeric options.
inline constexpr long kMaxJobs = 4096;
inline constexpr long kMaxRunsLimit = 1000000000000L;
inline constexpr long kMaxParts = 1000000000L;

struct UsageError {
  std::string message;
};

// Parses argv[1..argc-1].  Options may stand before or after the deck; "--"
// ends the options.
std::variant<Options, UsageError> parse_options(int argc, const char* const* argv);

// Applies one --set NAME=VALUE to `constants`; returns an error message, or
// an empty string when it was applied.
std::string apply_set(Constants& constants, const std::string& assignment);

// The help text, with every option and exit status.
const char* usage_text();

// The quantity catalogue: a header line, then one line per quantity with
// its key, unit, group and meaning, at least two blanks apart (the key is
// always the first field); or the same as a Markdown table.
std::string quantity_table(bool markdown);

}  // namespace truv
