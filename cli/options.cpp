/*
 * Turns the command line into an Options value or a usage message, and builds the texts that
 * --help and --quantities print. parse_options walks argv once, checking each argument as it meets
 * it, and tests combinations of options only after the loop, so that their order on the command
 * line does not matter. Each --set is handed to apply_set, which writes into the constants of the
 * Options being built. The first error ends the parse and is returned as a message; nothing is
 * printed here.
 */
#include "cli/options.hpp"

#include <truv/sweep.hpp>

#include <algorithm>
#include <string_view>

#include <truv/truv.hpp>

#include "deck/number.hpp"

namespace truv {


// Splits at the first '=' and stores the number only as the last step, so `constants` is unchanged
// whenever a message comes back.
std::string apply_set(Constants& constants, const std::string& assignment) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) {
    return "--set needs NAME=VALUE, not '" + assignment + "'";
  }
  const std::string name = assignment.substr(0, eq);
  const std::string text = assignment.substr(eq + 1);
  const ConstantInfo* constant = find_constant(name);
  if (constant == nullptr) {
    std::string known;
    // The separator goes before each name but the first, which is the one met while `known` is
    // still empty.
    for (const ConstantInfo& c : kConstants) known += (known.empty() ? "" : ", ") + std::string(c.name);
    return "--set: unknown constant '" + name + "' (known: " + known + ")";
  }
  float value = 0;
  const NumberStatus status = read_number(text, value);
  if (status != NumberStatus::kOk) return "--set " + name + ": " + number_problem("'" + text + "'", status);
  // The table entry holds a pointer to a member of Constants, which picks the float to set.
  // Setting the same name again overwrites it, so the last --set counts.
  constants.*(constant->member) = value;
  return {};
}

// argv[0] is skipped. --help and --version only set a flag and the loop goes on, so a bad argument
// after them still gives an error: "--help --bogus" is refused.
std::variant<Options, UsageError> parse_options(int argc, const char* const* argv) {
  Options o;
  // Needed beside deck_path, which is empty both when no deck was named and when '-' was.
  bool have_deck = false;
  bool format_given = false;
  // Holds the last such option seen, for the message: "--jobs 2 --part 1/2" without a table to run
  // complains about --part.
  const char* sweep_only = nullptr;  // an option that only a sweep uses
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // "--name=value" and "--name value" are the same.
    std::string name = arg;
    std::string value;
    bool inline_value = false;
    // The size test keeps a bare "--" out. Short options are not split at '=', so "-j 4" is
    // accepted but "-j=4" ends as an unknown option.
    if (!only_operands && arg.rfind("--", 0) == 0 && arg.size() > 2) {
      const std::size_t eq = arg.find('=');
      // Only the first '=' divides, so "--set=GS=2" becomes the name "--set" with the value
      // "GS=2", which apply_set then splits again.
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inline_value = true;
      }
    }
    // Gives the text after '=' if there was one, even an empty one, which the callers that need a
    // name test for. Otherwise it takes the next argument and moves `i` past it, whatever it
    // starts with; that is how "--svg -" gets its '-'. False only when argv has run out.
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

    // After "--" everything is an operand, so a deck whose name begins with '-' can still be
    // given.
    if (only_operands || arg == "-" || arg.empty() || arg[0] != '-') {
      if (have_deck) return UsageError{"only one input deck can be given"};
      // An empty name is most often an unset variable in a script: reading
      // standard input instead would hang or read the wrong deck.
      if (arg.empty()) return UsageError{"the input deck name is empty (use '-' for standard input)"};
      o.deck_path = arg == "-" ? std::string() : arg;
      have_deck = true;
      continue;
    }
    // Flags are compared through `arg` and options with a value through `name`. "--help=yes"
    // therefore matches no branch and is reported as unknown.
    if (arg == "--") {
      only_operands = true;
    } else if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (name == "--quantities") {
      // The form is read only from "--quantities=markdown". In "--quantities markdown" the second
      // word is not consumed and becomes the deck name.
      if (inline_value && value != "markdown") {
        return UsageError{"--quantities: unknown form '" + value + "' (known: markdown)"};
      }
      o.quantities = true;
      o.quantities_markdown = inline_value;
    } else if (arg == "-V" || arg == "--version") {
      o.version = true;
    } else if (name == "--format") {
      std::string f;
      if (!take_value(f)) return missing();
      // Recorded apart from the format itself, because "--format text" equals the default and must
      // still clash with the options that write no report.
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
      if (o.svg_path.empty()) return UsageError{"--svg needs a file name ('-' for standard output)"};
    } else if (name == "--pdf") {
      if (!take_value(o.pdf_path)) return missing();
      // Unlike --svg, '-' is refused here: the book goes only to a named file.
      if (o.pdf_path.empty() || o.pdf_path == "-") return UsageError{"--pdf needs a file name"};
    } else if (name == "--set") {
      std::string s;
      if (!take_value(s)) return missing();
      const std::string error = apply_set(o.constants, s);
      if (!error.empty()) return UsageError{error};
      // Kept as typed, and only after it was applied, so `sets` and `constants` tell the same
      // story in the same order.
      o.sets.push_back(s);
    } else if (name == "--sweep") {
      std::string s;
      if (!take_value(s)) return missing();
      // Parsed here only to report a bad axis as a usage error before any work starts. The text is
      // what is kept, and run_sweep_command parses it again.
      const auto axis = SweepAxis::parse(s);
      if (const auto* error = std::get_if<std::string>(&axis)) return UsageError{"--sweep: " + *error};
      o.sweeps.push_back(s);
    } else if (name == "--batch") {
      if (!take_value(o.batch_path)) return missing();
      if (o.batch_path.empty()) return UsageError{"--batch needs a file name ('-' for standard input)"};
    } else if (name == "--columns") {
      std::string list;
      if (!take_value(list)) return missing();
      if (list.empty()) return UsageError{"--columns needs at least one column name"};
      // A second --columns replaces the first list instead of adding to it.
      o.columns.clear();
      std::size_t start = 0;
      // For "A,B" the first turn takes "A" and sets `start` to 2; the second finds no comma, takes
      // "B" and stops. For "A," the second turn starts at the end of the text, where substr gives
      // an empty string, and the list is refused.
      for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string column =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (column.empty()) return UsageError{"--columns: empty column name in '" + list + "'"};
        o.columns.push_back(column);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      sweep_only = "--columns";
    } else if (name == "--part") {
      std::string s;
      if (!take_value(s)) return missing();
      const std::size_t slash = s.find('/');
      long k = 0, n = 0;
      // The tests run left to right, so k and n are both read before they are compared: "2/3"
      // passes with k = 2 and n = 3, while "3/2" fails on k > n.
      if (slash == std::string::npos || !read_whole_number(s.substr(0, slash), 1, kMaxParts, k) ||
          !read_whole_number(s.substr(slash + 1), 1, kMaxParts, n) || k > n) {
        return UsageError{"--part: '" + s + "' is not K/N with 1 <= K <= N <= " +
                          std::to_string(kMaxParts)};
      }
      o.part = k;
      o.parts = n;
      sweep_only = "--part";
    } else if (name == "--jobs" || name == "-j") {
      std::string s;
      long n = 0;
      if (!take_value(s)) return missing();
      if (!read_whole_number(s, 1, kMaxJobs, n)) {
        return UsageError{"--jobs: '" + s + "' is not a whole number from 1 to " +
                          std::to_string(kMaxJobs)};
      }
      // The range check holds n to at most 4096, so the narrowing to int loses nothing.
      o.jobs = static_cast<int>(n);
      sweep_only = "--jobs";
    } else if (name == "--max-runs") {
      std::string s;
      long n = 0;
      if (!take_value(s)) return missing();
      if (!read_whole_number(s, 1, kMaxRunsLimit, n)) return UsageError{"--max-runs: '" + s + "' is not a whole number from 1 to " + std::to_string(kMaxRunsLimit)};
      o.max_runs = n;
      sweep_only = "--max-runs";
    } else {
      return UsageError{"unknown option '" + arg + "'"};
    }
  }
  // Options that would otherwise be silently ignored.
  if (o.sweeps.empty() && o.batch_path.empty() && sweep_only != nullptr) {
    return UsageError{std::string(sweep_only) + " only applies to --sweep"};
  }
  // A batch counts as a table for the check above, so --columns, --jobs, --max-runs and --part are
  // accepted with it.
  if (!o.batch_path.empty()) {
    if (!o.sweeps.empty()) return UsageError{"--batch cannot be combined with --sweep"};
    if (format_given) return UsageError{"--batch writes CSV; it cannot be combined with --format"};
    if (!o.svg_path.empty()) return UsageError{"--batch cannot be combined with --svg"};
    // An empty deck_path means standard input, and one stream cannot supply both the table and the
    // base deck.
    if (o.batch_path == "-" && o.deck_path.empty()) {
      return UsageError{"--batch - reads the table from standard input: name the base deck's file"};
    }
  }
  // --format chooses the form of the report, which --svg - replaces, so it would have no effect.
  if (o.svg_path == "-" && format_given) {
    return UsageError{"--svg - writes the drawing to standard output; it cannot be combined with --format"};
  }
  if (!o.sweeps.empty() && format_given) {
    return UsageError{"--sweep writes CSV; it cannot be combined with --format"};
  }
  if (!o.sweeps.empty() && !o.svg_path.empty()) {
    return UsageError{"--sweep cannot be combined with --svg"};
  }
  if (!o.sweeps.empty() && !o.pdf_path.empty()) {
    return UsageError{"--sweep cannot be combined with --pdf"};
  }
  return o;
}

// Collects the lines first and formats them afterwards, because the plain form needs the widest
// entry of each column before it can write its first row.
std::string quantity_table(bool markdown) {
  // A pressure table is one entry under its name, which --columns takes
  // for its nine rows.
  struct Line {
    std::string key;
    // Used after the loop that fills `lines`, so it relies on quantities() handing out entries
    // that outlive that loop.
    const Quantity* q;
    std::string meaning;
  };
  std::vector<Line> lines;
  for (const Quantity& q : quantities()) {
    // Row 0 marks a quantity that is no table. Of a table only row 1 passes, and it stands for all
    // the rows.
    if (q.row > 1) continue;
    lines.push_back({std::string(q.name), &q,
                     std::string(q.meaning) + (q.row == 0 ? "" : " (nine rows, bottom first)")});
  }
  std::string out;
  if (markdown) {
    out = "| Name | Unit | Group | Meaning |\n|---|---|---|---|\n";
    for (const Line& l : lines) {
      out += "| `" + l.key + "` | " + std::string(l.q->unit) + " | " + std::string(l.q->group) + " | " +
             l.meaning + " |\n";
    }
    return out;
  }
  // The starting widths are the lengths of "NAME", "UNIT" and "GROUP", so a column is never
  // narrower than its heading.
  std::size_t wk = 4, wu = 4, wg = 5;
  for (const Line& l : lines) {
    wk = std::max(wk, l.key.size());
    wu = std::max(wu, l.q->unit.size());
    wg = std::max(wg, l.q->group.size());
  }
  auto row = [&](std::string_view k, std::string_view u, std::string_view g, std::string_view m) {
    // The subtraction is unsigned, so `w` must be at least the text's length; the widths computed
    // above ensure that for the heading and each line. "UNIT" in a column 6 wide gets 6 - 4 + 2 =
    // 4 blanks. The meaning comes last and is not padded.
    auto pad = [](std::string_view t, std::size_t w) { return std::string(t) + std::string(w - t.size() + 2, ' '); };
    out += pad(k, wk) + pad(u, wu) + pad(g, wg) + std::string(m) + "\n";
  };
  row("NAME", "UNIT", "GROUP", "MEANING");
  for (const Line& l : lines) row(l.key, l.q->unit, l.q->group, l.meaning);
  return out;
}

// Each outcome on its own line, as the outcome table words it.
std::string exit_status_list() {
  std::string list;
  for (const OutcomeInfo& o : kOutcomes) {
    std::string code = std::to_string(o.exit_status);
    // Pads the number to five characters so that the reasons line up: "0" gets four blanks and
    // "255" gets two.
    code.resize(5, ' ');
    list += "  " + code + std::string(o.reason) + "\n";
  }
  return list;
}

// The text is built on the first call and kept in a static, so the pointer stays valid for later
// use and the caller must not free it. The run limits and the exit statuses are inserted from
// their constants and table, and so follow a change there.
const char* usage_text() {
  // Wrapping the first literal in std::string makes each '+' below a string concatenation; two
  // bare literals cannot be added.
  static const std::string text = std::string("Usage: truv [OPTION]... [DECK]\n"
         "  or:  truv serve [--host ADDR] [--port N]   (the web explorer; see truv serve --help)\n"
         "  or:  truv check [OPTION]... REPORT...     (printed reports held against the program)\n"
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
         "  --svg FILE          also write a drawing of the culvert to FILE (SVG);\n"
         "                      the file is replaced only once the drawing is\n"
         "                      complete.  --svg - writes the drawing to standard\n"
         "                      output instead of the report\n"
         "  --pdf FILE          also write the calculation book to FILE (PDF): a\n"
         "                      cover naming the run, the report as printed and\n"
         "                      the drawing sheet; written whole like --svg\n"
         "  --sweep NAME=FROM:TO:STEP\n"
         "                      run the deck for NAME = FROM, FROM+STEP, ... up to TO\n"
         "                      and write one CSV row per run (repeatable: every\n"
         "                      combination, the first sweep varying slowest)\n"
         "  --columns A,B,...   with --sweep: only these result columns (a table's\n"
         "                      name stands for its nine rows)\n"
         "  -j, --jobs N        with --sweep: run on up to N threads (default and\n"
         "                      at most: one per processor the program may use)\n"
         "  --max-runs N        with --sweep: refuse grids of more than N runs\n"
         "                      (default ") + std::to_string(kDefaultMaxRuns) +
         ", at most " + std::to_string(kMaxRunsLimit) + ")\n"
         "  --part K/N          with --sweep: run only the K-th of N equal slices of\n"
         "                      the grid (header included); the parts' rows in\n"
         "                      order are the whole sweep\n"
         "  --batch FILE        run one deck per row of the CSV table FILE, whose\n"
         "                      header names deck quantities, constants and\n"
         "                      optionally title; the rest of each deck is DECK's.\n"
         "                      Writes CSV as --sweep does, and takes --columns,\n"
         "                      --jobs, --max-runs and --part as it does; a table\n"
         "                      that cannot be read exits with status 255\n"
         "  --quantities        list every quantity the outputs write (name, unit,\n"
         "                      group, meaning) and exit\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version (and the commit built from) and exit\n"
         "\n"
         "Exit status:\n" + exit_status_list();
  return text.c_str();
}

}  // namespace truv
