// Decks outside the method's conditions, through the program: each warning
// on standard error and in the JSON document, the report as it always was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <truv/truv.hpp>

#include "json/json_reader.hpp"
#include "process.hpp"

namespace truv {
namespace {

using testing::run_truv;

struct Case {
  const char* name;
  const char* values;        // the seventeen numbers, and whatever follows
  const char* id;            // the warning looked at
  std::string reason_start;  // its reason begins so
};

const Case kCases[] = {
    {"SITA 120", "5 3 10 .5 .5 .5 3 120 60 1 1 100 10 1.5 1 1.5 4", "SITA-range",
     "SITA = 120 deg is outside 0 < SITA <= 90"},
    {"D -1", "5 3 10 .5 .5 .5 -1 60 60 1 1 100 10 1.5 1 1.5 4", "D-negative",
     "D = -1 m: the earth cover cannot be negative"},
    {"LW 12", "5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 12", "LW-capped",
     "LW 12 m is longer than the 8 m the wing walls are taken to; 8 m is used"},
    // A decimal comma: 1,5 reads as 1 and 5, and the 4 is left over.
    {"decimal comma", "5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4", "values-left-over",
     "standard input:3:46: '4' after the last value (LW) is ignored"},
};

TEST(DomainWarnings, OnStandardErrorAndInTheJsonWithTheReportUnchanged) {
  for (const Case& c : kCases) {
    const std::string text = std::string("'X'\nx\n") + c.values + "\n";
    const auto report = run_truv({}, text);
    const auto json = run_truv({"--format", "json"}, text);
    EXPECT_NE(report.err.find("truv: warning: " + c.reason_start), std::string::npos)
        << c.name << ": " << report.err;
    EXPECT_EQ(json.err, report.err) << c.name;

    // The report is the library's, which knows nothing of the warnings.
    const DeckResult read = read_deck(text);
    ASSERT_TRUE(std::holds_alternative<Deck>(read)) << c.name;
    EXPECT_EQ(report.out, truv::report(calculate(std::get<Deck>(read)))) << c.name;
    EXPECT_EQ(report.out.find("warning"), std::string::npos) << c.name;

    const testing::Json doc = testing::parse_json(json.out);
    bool listed = false, named = false;
    for (const testing::Json& w : doc["warnings"].items) listed |= w.text.rfind(c.reason_start, 0) == 0;
    for (const testing::Json& w : doc["domain_warnings"].items) {
      named |= w["id"].text == c.id && w["reason"].text.rfind(c.reason_start, 0) == 0;
    }
    EXPECT_TRUE(listed) << c.name << ": " << json.out.substr(0, 600);
    EXPECT_TRUE(named) << c.name;
  }
}

}  // namespace
}  // namespace truv
