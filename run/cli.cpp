/*
 * Turns the command line into an Options value or a single UsageError, and holds the help text.
 * Arguments are read once from left to right, and the first bad one ends the parse. Rules about
 * combinations wait until the loop is over, because options may come in any order. The helpers
 * parse numbers strictly, so a value with trailing characters is an error and not a shortened
 * number.
 */
#include "run/cli.hpp"

#include "run/sweep.hpp"

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace truv {

namespace {

// A decimal number that fills the whole text, in the C locale whatever the
// environment says.
bool parse_float(const std::string& text, float& value) {
  // strtof_l would skip leading blanks by itself, so they are refused here first.
  if (text.empty() || text.find_first_of(" \t\n") != std::string::npos) return false;
  // A locale object made for this call leaves the process locale alone; under a decimal-comma
  // locale, plain strtof would stop at the point in 1.8.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) return false;
  char* end = nullptr;
  errno = 0;
  const float v = strtof_l(text.c_str(), &end, c);
  freelocale(c);
  // The end pointer catches trailing text such as the m in 1.8m. An overflow comes back as
  // infinity and is refused with inf and nan. The caller's value is untouched on failure.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Accepts digits only, so signs and blanks fail, and both bounds are inclusive.
bool parse_count(const std::string& text, long low, long high, long& value) {
  // Eighteen digits stay below the largest 64-bit long, so the sum below cannot overflow where
  // long has that width. Leading zeros count towards the limit.
  if (text.empty() || text.size() > 18) return false;
  long v = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

}  // namespace

// Returns an empty string on success, otherwise the message for the user; the constants change
// only when both name and number are good.
std::string apply_set(Constants& constants, const std::string& assignment) {
  // The split is at the first equals sign, so any further one lands in the number text and makes
  // it fail.
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) {
    return "--set needs NAME=VALUE, not '" + assignment + "'";
  }
  const std::string name = assignment.substr(0, eq);
  const std::string text = assignment.substr(eq + 1);
  float* slot = nullptr;
  if (name == "GS") slot = &constants.GS;
  if (name == "GC") slot = &constants.GC;
  if (name == "K0") slot = &constants.K0;
  if (name == "PHAI") slot = &constants.PHAI;
  if (name == "HW1") slot = &constants.HW1;
  if (name == "HW2") slot = &constants.HW2;
  if (slot == nullptr) {
    return "--set: unknown constant '" + name + "' (known: GS, GC, K0, PHAI, HW1, HW2)";
  }
  float value = 0;
  if (!parse_float(text, value)) {
    return "--set " + name + ": '" + text + "' is not a finite number";
  }
  *slot = value;
  return {};
}

std::variant<Options, UsageError> parse_options(int argc, const char* const* argv) {
  Options o;
  // Kept apart from deck_path, which is empty for standard input too: after a lone '-', a second
  // deck must still be refused.
  bool have_deck = false;
  // The default format looks the same as one asked for, so the sweep conflict needs this flag.
  bool format_given = false;
  const char* sweep_only = nullptr;  // an option that only a sweep uses
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // "--name=value" and "--name value" are the same.
    std::string name = arg;
    std::string value;
    bool inline_value = false;
    // Only long options are split, at the first equals sign: --set=GS=1.8 gives the name --set and
    // the value GS=1.8. The bare -- is left whole.
    if (!only_operands && arg.rfind("--", 0) == 0 && arg.size() > 2) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inline_value = true;
      }
    }
    // Takes the inline part if there was one, even when empty, else consumes the next argument by
    // advancing the loop's own index. That argument is taken as it stands, even if it begins with
    // a dash.
    auto take_value = [&](std::string& out) -> bool {
      if (inline_value) {
        out = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto missing = [&]() { return UsageError{"option '" + name + "' needs a value"}; };

    // This test comes before the option names, so that after -- an argument such as --help is a
    // deck name.
    if (only_operands || arg == "-" || arg.empty() || arg[0] != '-') {
      if (have_deck) return UsageError{"only one input deck can be given"};
      o.deck_path = arg == "-" ? std::string() : arg;
      have_deck = true;
      continue;
    }
    if (arg == "--") {
      only_operands = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "-V" || arg == "--version") {
      o.version = true;
    } else if (name == "--format") {
      std::string f;
      if (!take_value(f)) return missing();
      format_given = true;
      if (f == "text") {
        o.format = OutputFormat::kText;
      } else if (f == "json") {
        o.format = OutputFormat::kJson;
      } else {
        return UsageError{"--format: unknown format '" + f + "' (known: text, json)"};
      }
    } else if (name == "--svg") {
      if (!take_value(o.svg_path)) return missing();
      // Catches --svg= with nothing after it, since an empty path means that no drawing was asked
      // for.
      if (o.svg_path.empty()) return UsageError{"--svg needs a file name"};
    } else if (name == "--set") {
      std::string s;
      if (!take_value(s)) return missing();
      // Applied at once, so a later --set of the same constant wins; the texts are kept in the
      // order given.
      const std::string error = apply_set(o.constants, s);
      if (!error.empty()) return UsageError{error};
      o.sets.push_back(s);
    } else if (name == "--sweep") {
      std::string s;
      if (!take_value(s)) return missing();
      // Parsed here only to report a malformed sweep early; the text is what gets stored.
      const auto axis = parse_sweep(s);
      if (const auto* error = std::get_if<std::string>(&axis)) return UsageError{*error};
      o.sweeps.push_back(s);
    } else if (name == "--columns") {
      if (!take_value(o.columns)) return missing();
      sweep_only = "--columns";
    } else if (name == "--jobs" || name == "-j") {
      std::string s;
      long n = 0;
      if (!take_value(s)) return missing();
      if (!parse_count(s, 1, 4096, n)) return UsageError{"--jobs: '" + s + "' is not a whole number from 1 to 4096"};
      o.jobs = static_cast<int>(n);
      sweep_only = "--jobs";
    } else if (name == "--max-runs") {
      std::string s;
      long n = 0;
      if (!take_value(s)) return missing();
      if (!parse_count(s, 1, 1000000000000L, n)) return UsageError{"--max-runs: '" + s + "' is not a positive whole number"};
      o.max_runs = n;
      sweep_only = "--max-runs";
    } else {
      return UsageError{"unknown option '" + arg + "'"};
    }
  }
  // Options that would otherwise be silently ignored.
  if (o.sweeps.empty() && sweep_only != nullptr) {
    // Names the last such option given, as each one overwrites sweep_only.
    return UsageError{std::string(sweep_only) + " only applies to --sweep"};
  }
  if (!o.sweeps.empty() && format_given) {
    return UsageError{"--sweep writes CSV; it cannot be combined with --format"};
  }
  if (!o.sweeps.empty() && !o.svg_path.empty()) {
    return UsageError{"--sweep cannot be combined with --svg"};
  }
  return o;
}

// The names, known values and limits are written out by hand, so a change in parse_options or
// apply_set must be repeated here.
const char* usage_text() {
  return "Usage: truv [OPTION]... [DECK]\n"
         "Design calculation of a skew reinforced-concrete box culvert with wing walls.\n"
         "\n"
         "Reads the input deck DECK (standard input when DECK is absent or '-') and\n"
         "writes the two-page results report to standard output.\n"
         "\n"
         "Options:\n"
         "  --format FORMAT     text (the report, the default) or json (one JSON\n"
         "                      document with every input, constant and result)\n"
         "  --set NAME=VALUE    replace a built-in constant for this run: GS, GC, K0,\n"
         "                      PHAI, HW1 or HW2 (repeatable)\n"
         "  --svg FILE          also write a drawing of the culvert to FILE (SVG)\n"
         "  --sweep NAME=FROM:TO:STEP\n"
         "                      run the deck for NAME = FROM, FROM+STEP, ... up to TO\n"
         "                      and write one CSV row per run (repeatable: every\n"
         "                      combination, the first sweep varying slowest)\n"
         "  --columns A,B,...   with --sweep: only these result columns\n"
         "  --jobs N            with --sweep: run on N threads (default: one per core)\n"
         "  --max-runs N        with --sweep: refuse grids of more than N runs\n"
         "                      (default 1000000)\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0    the report was written\n"
         "  1    the report was written, but some results are not finite numbers\n"
         "       (a warning on standard error names them)\n"
         "  2    the skew angle is too small for the culvert length: no report\n"
         "  3    the output could not be written whole\n"
         "  64   the command line is wrong\n"
         "  255  the input deck could not be read: no report\n";
}

}  // namespace truv
