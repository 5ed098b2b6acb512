// What one run was made from: the program, the deck's source, the constants
// used, and the date when the run is to be reproducible.  Every writer that
// records the run (the drawing's title block, the calculation book, the
// JSON document) shows this one record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <truv/constants.hpp>

namespace truv {

struct RunInfo {
  std::string version;  // the program's version, "1.0.0"
  std::string commit;   // the commit it was built from ("5bf2697"); empty: not known
  std::string source;   // the deck file as named, or "standard input"; empty: not known
  struct Constant {
    std::string_view name;
    std::string_view unit;
    float value;     // as used
    float built_in;  // the program's own
    bool changed() const { return value != built_in; }
  };
  std::vector<Constant> constants;  // every replaceable constant, in their order
  // The date of SOURCE_DATE_EPOCH as YYYY-MM-DD (UTC); empty when it is not
  // set or not a count of seconds, so that a run never shows a clock time
  // it cannot reproduce.
  std::string date;

  // The constants that differ from the built-in ones.
  std::vector<Constant> changed_constants() const;
};

// The record of a run.  `source_date_epoch` is the text of SOURCE_DATE_EPOCH
// (nullptr when it is not set).
RunInfo make_run_info(std::string_view version, std::string_view source, const Constants& used,
                      const char* source_date_epoch);

// The UTC date of a count of seconds since 1970-01-01 given as decimal
// digits, YYYY-MM-DD; empty for anything else (a sign, blanks, letters, a
// count beyond the year 9999).
std::string date_of_epoch(std::string_view seconds);

// "GS = 20 kN/m3 (built-in 19)" for each changed constant, joined by "; ",
// or "built-in" when none is changed.
std::string constants_text(const RunInfo& info);

}  // namespace truv
