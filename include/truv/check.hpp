// `truv check`: an old printed report held against the program, field by
// field.  The deck is rebuilt from the report's title and input block, the
// constants GS, GC, K0 and PHAI from their row; HW1 and HW2, which the
// report does not print, come from the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <truv/constants.hpp>

namespace truv {

// One printed numeric field whose text differs from the program's.
struct FieldDifference {
  std::string quantity;    // its key: "PD", "A0PY(3)"
  std::string group;       // the report section (table): "resultants"
  int page = 0;            // 1 or 2
  int row = 0;             // 1 to 9 in a pressure table, 0 otherwise
  long line = 0;           // where the field stands in the checked text, 1-based
  long column = 0;         // its first column (the field's full width)
  int width = 0;
  std::string old_text;    // as printed in the report, without blanks
  std::string new_text;    // as the program prints it now
  // New minus old in units of the last printed digit; empty when either is
  // asterisks or an undefined value (compared as text).
  std::optional<long long> units;
  bool within_tolerance = false;
};

struct ReportCheck {
  enum class Verdict { kAgrees, kDiffers, kUnreadable };
  Verdict verdict = Verdict::kUnreadable;
  std::string source;
  // "ok", "skew-check-stop" (the report holds the skew stop text) or
  // "refused" (it holds only the program's refusal).
  std::string outcome;
  long fields = 0;            // numeric fields compared
  long within_tolerance = 0;  // of them, agreeing only within the tolerance
  std::vector<FieldDifference> differences;  // every field whose text differs
  // Unreadable: where reading failed (1-based; 0 when the file could not
  // be read at all) and why.  Otherwise a note on the whole: why the
  // program disagrees as a whole ("the program stops ..."), or how the deck
  // was rebuilt when that needed more than the printed values.
  long line = 0;
  long column = 0;
  std::string message;
};

struct CheckOptions {
  Constants constants;  // only HW1 and HW2 are taken; the rest is read from the report
  int tolerance = 0;    // accepted difference, in units of the last printed digit
};

// Checks one report given as its text; `source` names it in the findings.
ReportCheck check_report(std::string_view text, const CheckOptions& options = {},
                         std::string source = "report");
// The same for the report file `path`.
ReportCheck check_report_file(const std::string& path, const CheckOptions& options = {});

// "PATH: agrees: 191 fields" or a table of the differing fields, or
// "PATH:LINE:COLUMN: not a report of this program: WHY"; ended by a line feed.
std::string check_text(const ReportCheck& check, int tolerance);
// One JSON document for all the checks, ended by a line feed.
std::string check_json(const std::vector<ReportCheck>& checks, int tolerance);

}  // namespace truv
