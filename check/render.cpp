// The findings of `truv check` as text and as JSON, for every front end.
#include <truv/check.hpp>
#include <truv/status.hpp>

#include <cstdio>
#include <string>

#include "json/json.hpp"

namespace truv {
namespace {

// An empty optional means the two texts could not be measured in printed units, so the word "text"
// stands in the column. A positive count gets an explicit plus sign, since std::to_string writes a
// sign just for negatives: 3 gives "+3", -2 gives "-2", 0 gives "0".
std::string units_text(const FieldDifference& d) {
  if (!d.units) return "text";
  return (*d.units > 0 ? "+" : "") + std::to_string(*d.units);
}

std::string place(const FieldDifference& d) {
  return "page " + std::to_string(d.page) + ", " + d.group +
         (d.row != 0 ? ", row " + std::to_string(d.row) : std::string()) + ", line " +
         std::to_string(d.line) + " column " + std::to_string(d.column);
}

}  // namespace

// Unreadable and agreeing reports return from inside the switch; a differing one breaks out of it
// to the summary and table below.
std::string check_text(const ReportCheck& c, int tolerance) {
  switch (c.verdict) {
    case ReportCheck::Verdict::kUnreadable:
      if (c.line == 0) return c.source + ": " + c.message + "\n";
      return c.source + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": " +
             c.message + "\n";
    case ReportCheck::Verdict::kAgrees: {
      if (c.outcome == outcome_word(Outcome::kSkewStop)) {
        return c.source + ": agrees: the skew stop, as the program writes it (no fields)\n";
      }
      if (c.outcome == outcome_word(Outcome::kRefused)) {
        return c.source + ": agrees: the program's refusal of the deck (no fields)\n";
      }
      std::string s = c.source + ": agrees: " + std::to_string(c.fields) + " fields";
      if (c.within_tolerance > 0) {
        s += " (" + std::to_string(c.within_tolerance) + " within --tolerance " +
             std::to_string(tolerance) + ")";
      }
      if (!c.message.empty()) s += "; " + c.message;
      return s + "\n";
    }
    case ReportCheck::Verdict::kDiffers:
      break;
  }
  // With no fields compared there is nothing to tabulate, so the message alone carries the
  // difference.
  if (c.fields == 0) return c.source + ": differs: " + c.message + "\n";
  // The list may also hold differences the tolerance accepts. Five entries with two flagged
  // within_tolerance make the headline count 3.
  long beyond = 0;
  for (const FieldDifference& d : c.differences) beyond += d.within_tolerance ? 0 : 1;
  std::string s = c.source + ": differs: " + std::to_string(beyond) + " of " +
                  std::to_string(c.fields) + " fields";
  if (c.within_tolerance > 0) {
    s += " (" + std::to_string(c.within_tolerance) + " more within --tolerance " +
         std::to_string(tolerance) + ")";
  }
  if (!c.message.empty()) s += "; " + c.message;
  s += "\n";
  // Heading and rows share one format so that the columns line up. The widths are minimums: a
  // longer text pushes the rest of its row to the right.
  char row[256];
  std::snprintf(row, sizeof row, "  %-9s %-16s %-16s %6s  %s\n", "QUANTITY", "OLD", "NEW", "UNITS",
                "PLACE");
  s += row;
  for (const FieldDifference& d : c.differences) {
    if (d.within_tolerance) continue;
    std::snprintf(row, sizeof row, "  %-9s %-16s %-16s %6s  %s\n", d.quantity.c_str(),
                  d.old_text.c_str(), d.new_text.c_str(), units_text(d).c_str(), place(d).c_str());
    s += row;
  }
  return s;
}

std::string check_json(const std::vector<ReportCheck>& checks, int tolerance) {
  using json_internal::quoted;
  // Indexed by the numeric value of the verdict. The totals at the end read slots 0, 1 and 2 as
  // agree, differ and unreadable, so the enumerators must keep that order.
  long counts[3] = {0, 0, 0};
  std::string s = "{\n  \"tolerance\": " + std::to_string(tolerance) + ",\n  \"reports\": [";
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const ReportCheck& c = checks[i];
    const char* verdict = c.verdict == ReportCheck::Verdict::kAgrees    ? "agrees"
                          : c.verdict == ReportCheck::Verdict::kDiffers ? "differs"
                                                                        : "unreadable";
    ++counts[static_cast<int>(c.verdict)];
    s += i == 0 ? "\n" : ",\n";
    s += "    {\"source\": " + quoted(c.source) + ", \"verdict\": \"" + verdict + "\"";
    // An unreadable report's object closes here with its position and message; it has no outcome,
    // fields or differences keys, which a consumer must allow for.
    if (c.verdict == ReportCheck::Verdict::kUnreadable) {
      s += ", \"line\": " + std::to_string(c.line) + ", \"column\": " + std::to_string(c.column) +
           ", \"message\": " + quoted(c.message) + "}";
      continue;
    }
    s += ", \"outcome\": " + quoted(c.outcome) + ", \"fields\": " + std::to_string(c.fields) +
         ", \"within_tolerance\": " + std::to_string(c.within_tolerance);
    if (!c.message.empty()) s += ", \"message\": " + quoted(c.message);
    s += ", \"differences\": [";
    // Unlike the text table, the array keeps the differences within tolerance and flags them, so
    // its length can exceed the headline count of check_text.
    for (std::size_t j = 0; j < c.differences.size(); ++j) {
      const FieldDifference& d = c.differences[j];
      s += j == 0 ? "\n" : ",\n";
      // The key "units" is always present, and is null where the text form says "text".
      s += "      {\"quantity\": " + quoted(d.quantity) + ", \"group\": " + quoted(d.group) +
           ", \"page\": " + std::to_string(d.page) + ", \"row\": " + std::to_string(d.row) +
           ", \"line\": " + std::to_string(d.line) + ", \"column\": " + std::to_string(d.column) +
           ", \"width\": " + std::to_string(d.width) + ", \"old\": " + quoted(d.old_text) +
           ", \"new\": " + quoted(d.new_text) +
           ", \"units\": " + (d.units ? std::to_string(*d.units) : std::string("null")) +
           ", \"within_tolerance\": " + (d.within_tolerance ? "true" : "false") + "}";
    }
    // An empty array closes on the line that opened it, giving "[]".
    s += c.differences.empty() ? "]}" : "\n    ]}";
  }
  s += checks.empty() ? "],\n" : "\n  ],\n";
  s += "  \"agree\": " + std::to_string(counts[0]) + ",\n  \"differ\": " + std::to_string(counts[1]) +
       ",\n  \"unreadable\": " + std::to_string(counts[2]) + "\n}\n";
  return s;
}

}  // namespace truv
