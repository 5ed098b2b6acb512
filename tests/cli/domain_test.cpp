// Decks outside the method's conditions, through the program: each warning
// on standard error and in the JSON document, the report as it always was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <truv/truv.hpp>

#include "drawing/svg.hpp"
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

TEST(DomainWarnings, OnStandardErrorInTheJsonAndOnTheDrawingWithTheReportUnchanged) {
  const std::string dir = testing::temp_dir();
  const std::string svg = dir + "/d.svg";
  for (const Case& c : kCases) {
    const std::string text = std::string("'X'\nx\n") + c.values + "\n";
    const auto report = run_truv({"--svg", svg}, text);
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

    // On the sheet in place of "calculation complete", each reason in full.
    const std::string drawing = testing::read_file(svg);
    EXPECT_EQ(drawing.find(">calculation complete<"), std::string::npos) << c.name;
    EXPECT_NE(drawing.find(svg_internal::xml_text("\xE2\x80\xA2 " + c.reason_start)), std::string::npos) << c.name;
  }
  std::filesystem::remove_all(dir);
}

TEST(DomainWarnings, TheTitleBlockSaysWhetherTheDeckIsOutsideTheMethod) {
  const struct {
    const char* values;
    const char* status;
    bool listed;  // a warnings panel on the sheet
  } cases[] = {
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4", ">calculation complete<", false},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 12", "deck outside the method", true},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4", "see the warning on the deck", true},
      // The skew stop keeps its own words, and lists the warning beside the data.
      {"5 3 10 .5 .5 .5 3 0 60 1 1 100 10 1.5 1 1.5 4", "calculation stopped at the skew check", true},
  };
  for (const auto& c : cases) {
    const auto r = run_truv({"--svg", "-"}, std::string("'X'\nx\n") + c.values + "\n");
    EXPECT_NE(r.out.find(c.status), std::string::npos) << c.values;
    EXPECT_EQ(r.out.find("<g id=\"warnings\">") != std::string::npos, c.listed) << c.values;
  }
}

// Scripts tell a deck outside the method by its exit status, 7, and its
// outcome word; results that are not finite numbers keep their 1, and
// values left over only doubt the reading.
TEST(DomainWarnings, ExitStatusAndOutcomeWord) {
  const struct {
    const char* values;
    int status;
    const char* word;
  } cases[] = {
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4", 0, "ok"},
      {"5 3 10 .5 .5 .5 3 120 60 1 1 100 10 1.5 1 1.5 4", 7, "outside-domain"},
      {"5 3 10 .5 .5 .5 -1 60 60 1 1 100 10 1.5 1 1.5 4", 7, "outside-domain"},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 12", 7, "outside-domain"},
      {"5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1,5 4", 0, "ok"},
      {"5 3 10 .5 .5 .5 3 60 60 1 0 100 10 1.5 1 1.5 4", 1, "non-finite"},
      {"5 3 10 .5 .5 .5 3 0 60 1 1 100 10 1.5 1 1.5 4", 2, "skew-check-stop"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("'X'\nx\n") + c.values + "\n";
    const auto report = run_truv({}, text);
    const auto json = run_truv({"--format", "json"}, text);
    EXPECT_EQ(report.status, c.status) << c.values << "\n" << report.err;
    EXPECT_EQ(json.status, c.status) << c.values;
    const testing::Json doc = testing::parse_json(json.out);
    EXPECT_EQ(doc["status"].text, c.word) << c.values;
    EXPECT_EQ(doc["exit_status"].text, std::to_string(c.status)) << c.values;
  }
}

// A sweep's status column names the rows outside the method, whose figures
// are written all the same: beyond the 8 m cap they repeat those at 8 m.
TEST(DomainWarnings, SweepRowsOutsideTheMethodKeepTheirFigures) {
  const auto r = run_truv({"--sweep", "LW=7:9:1", "--columns", "LW,PWAX"},
                          "'X'\nx\n5 3 10 .5 .5 .5 3 60 60 1 1 100 10 1.5 1 1.5 4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "LW,status,LW,PWAX");
  EXPECT_EQ(lines[1].rfind("7,ok,7,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("8,ok,8,", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "9,outside-domain,8," + lines[2].substr(lines[2].rfind(',') + 1));
}

}  // namespace
}  // namespace truv
