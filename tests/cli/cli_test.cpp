// The program as a user meets it: options, input channels, messages and
// exit statuses.
#include <gtest/gtest.h>

#include <truv/truv.hpp>

#include <algorithm>
#include <type_traits>
#include <string>

#include "process.hpp"

namespace truv {
namespace {

using testing::reference_deck_path;
using testing::run_truv;

const std::string kTitle = "'T'\nsecond\n";

TEST(CommandLine, HelpDescribesUseAndEveryExitStatus) {
  const auto r = run_truv({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: truv"), std::string::npos);
  // Every exit status the program can return, from the outcome table itself,
  // each on a line of its own with its reason.
  const std::string list = r.out.substr(r.out.find("Exit status:\n"));
  std::size_t lines = 0;
  for (const OutcomeInfo& o : kOutcomes) {
    const std::string code = std::to_string(o.exit_status);
    // The code is padded to five columns: "0" gets four blanks and "255" two. The line ends on
    // both sides of the text make the search match a whole line, so a reason cut short or carried
    // on fails.
    const std::string line = "\n  " + code + std::string(5 - code.size(), ' ') + std::string(o.reason) + "\n";
    EXPECT_NE(list.find(line), std::string::npos) << code;
    ++lines;
  }
  // One line end for the heading and one for each outcome. A line in the list that the table does
  // not have, or text following the list, breaks the count.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), static_cast<long>(lines) + 1);
  // These codes are written out on purpose: the loop above follows the table, so an entry dropped
  // from it would go unnoticed there.
  for (const int code : {0, 1, 2, 3, 4, 5, 64, 130, 255}) {
    EXPECT_NE(list.find("\n  " + std::to_string(code) + " "), std::string::npos) << code;
  }
  EXPECT_NE(r.out.find("(default " + std::to_string(kDefaultMaxRuns) + ","), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, VersionPrintsOneLine) {
  const auto r = run_truv({"--version"});
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 can match only at the start of the text, so a result of 0 means "begins
  // with". The tests below use the same form.
  EXPECT_EQ(r.out.rfind("truv ", 0), 0u);
  EXPECT_EQ(r.out.back(), '\n');
}

TEST(CommandLine, UsageErrorsGiveStatus64AndNoOutput) {
  // An option that does not exist, and two deck names where one is taken.
  for (const auto& args : {std::vector<std::string>{"--bogus"},
                           std::vector<std::string>{"a.deck", "b.deck"}}) {
    const auto r = run_truv(args);
    EXPECT_EQ(r.status, 64) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("truv: "), std::string::npos);
  }
}

TEST(CommandLine, MissingDeckFileIsAnInputError) {
  const auto r = run_truv({"/nonexistent/x.deck"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/nonexistent/x.deck"), std::string::npos);
}

TEST(CommandLine, StandardInputAndFileGiveTheSameReport) {
  const std::string deck = testing::read_file(reference_deck_path());
  const auto from_file = run_truv({reference_deck_path()});
  const auto from_stdin = run_truv({}, deck);
  const auto from_dash = run_truv({"-"}, deck);
  EXPECT_EQ(from_file.status, 0) << from_file.err;
  // Without this, three runs that all print nothing would pass as the same report.
  EXPECT_FALSE(from_file.out.empty());
  EXPECT_EQ(from_file.out, from_stdin.out);
  EXPECT_EQ(from_file.out, from_dash.out);
}

TEST(SkewStop, WritesTwoLinesAndTheStopTextAndExitsWith2) {
  // B0 6, L 10, SITA 30: LB = 4.8038 < L/2.
  const auto r = run_truv({}, kTitle + "5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n");
  EXPECT_EQ(r.status, 2);
  // The whole of standard output is compared, so any part of a report written before the stop
  // would show here.
  EXPECT_EQ(r.out, "  \n # SKEW ANGLE GA CHIISAI(SIDPRES) \n");
  // Before the stop text, one line with the reason and its figures.
  EXPECT_EQ(r.err,
            "truv: the skew angle SITA = 30.0000 deg is too small for the culvert length: the "
            "short side wall LB = 4.8038 m is shorter than half the length, L/2 = 5.0000 m\n"
            "\nSTOP 2222\n");
}

TEST(UnreadableDeck, GivesOneMessageWithPlaceAndQuantityAndStatus255) {
  struct Case {
    const char* name;
    std::string deck;
    std::string expect_in_message;
  } const cases[] = {
      {"empty input", "", "standard input:"},
      {"no apostrophes", "TITLE\nx\n1 2 3\n", "standard input:1:1:"},
      {"letter after the title", "'T'X\nx\n1\n", "standard input:1:"},
      {"missing second record", "'T'\n", "where the second line"},
      {"ten numbers", kTitle + "1 2 3 4 5 6 7 8 9 10\n", "BETA"},
      {"not a number", kTitle + "5 3 10 .5 .5 .5 3 abc\n", "SITA"},
      {"beyond single precision", kTitle + "5 3 1e39\n", "3:5:"},
  };
  // A short deck is refused for the first quantity it lacks: ten numbers leave the eleventh, BETA,
  // without a value. In the "not a number" case 'abc' stands in eighth place, which is SITA's.
  for (const Case& c : cases) {
    const auto r = run_truv({}, c.deck);
    EXPECT_EQ(r.status, 255) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.rfind("truv: ", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.expect_in_message), std::string::npos) << c.name << ": " << r.err;
    // Exactly one line end: the message neither runs over several lines nor is followed by a
    // second one.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    // A reader's words, no format descriptor.
    EXPECT_EQ(r.err.find("(A)"), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST(OutputFailure, FullDiskGivesAMessageAndStatus3) {
  // The third argument names where standard output goes. /dev/full can be opened, but writing to
  // it fails for want of space, so the program has to notice the failure of the write itself.
  const auto r = run_truv({reference_deck_path()}, "", "/dev/full");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// ---- One outcome, told the same way by every output ----------------------

// D = 1e6 with MN = -10: the wheel-load levels would never end.
const std::string kRefusedDeck = "'T'\nx\n5 3 10 .5 .5 .5 1e6 60 60 1 1 100 10 1.5 0 -10 4\n";
// SITA = 30: LB = 10 - 3 / tan 30 = 4.80 < L/2.
const std::string kSkewDeck = "'T'\nx\n5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n";

// Splits at line ends and drops whatever follows the last one: "a\nb\n" gives two lines, "a\nb"
// only the first, and an empty text none. Quotes are not looked at, so a quoted field holding a
// line end would be split.
std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(Outcomes, RefusedAndStoppedDecksSayTheirOwnWordEverywhere) {
  const struct {
    const char* name;
    const std::string& deck;
    int exit_status;
    const char* word;
    const char* in_reason;
  } cases[] = {
      {"refused", kRefusedDeck, 5, "refused", "MN"},
      {"skew stop", kSkewDeck, 2, "skew-check-stop", "skew angle"},
  };
  // Each deck goes through the report, the JSON document and a sweep, and all three must agree on
  // its outcome.
  for (const auto& c : cases) {
    const auto report = run_truv({}, c.deck);
    EXPECT_EQ(report.status, c.exit_status) << c.name;
    EXPECT_NE(report.err.find(c.in_reason), std::string::npos) << c.name << ": " << report.err;

    const auto json = run_truv({"--format", "json"}, c.deck);
    EXPECT_EQ(json.status, c.exit_status) << c.name;
    EXPECT_NE(json.out.find("\"status\": \"" + std::string(c.word) + "\""), std::string::npos) << c.name;
    EXPECT_NE(json.out.find("\"exit_status\": " + std::to_string(c.exit_status)), std::string::npos) << c.name;

    // One row: the word, then nothing for the results never computed.
    const auto csv = run_truv({"--sweep", "B=5:5:1", "--columns", "PD,SY"}, c.deck);
    // The sweep itself succeeds although its only run did not; the outcome is told in the status
    // column and not by the exit status.
    EXPECT_EQ(csv.status, 0) << c.name << ": " << csv.err;
    // B=5:5:1 is a grid of one value, hence a header and one row. For the refused deck the row is
    // "5,refused,,": both result fields are there but empty, so the columns still line up with the
    // header.
    EXPECT_EQ(csv_lines(csv.out), (std::vector<std::string>{"B,status,PD,SY", "5," + std::string(c.word) + ",,"}))
        << c.name;
  }
}

TEST(Outcomes, UnprintedWordsAreColumnsWithTheDocumentsValues) {
  const auto csv = run_truv({"--sweep", "B=5:5:1", "--columns", "SY,LBS1,PA1_SPRINGS", reference_deck_path()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> lines = csv_lines(csv.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "B,status,SY,LBS1,PA1_SPRINGS");
  // PA1 as the spring system was loaded with it: 691.09 kN in the worked
  // example; LBS1 = LB11 H0 / HB11 with LB11 = 2, H0 = 4, HB11 = 5.1547.
  const Result r = calculate(std::get<Deck>(read_deck_file(reference_deck_path())));
  // The tolerance is half a unit in the last printed digit of 691.09. For LBS1, 8 / 5.1547 =
  // 1.55198; the rounding of 5.1547 moves that by about 0.000015, well inside 1e-4.
  EXPECT_NEAR(r["PA1_SPRINGS"], 691.09, 0.005);
  EXPECT_NEAR(r["LBS1"], 2.0 * 4.0 / 5.1547, 1e-4);
  // The program's row must match the library's results digit for digit, with number_text writing
  // the expected fields.
  EXPECT_EQ(lines[1], "5,ok," + number_text(r["SY"], "") + "," + number_text(r["LBS1"], "") + "," +
                          number_text(r["PA1_SPRINGS"], ""));
}

TEST(Outcomes, QuantitiesListsTheCatalogueOneNamePerLine) {
  const auto r = run_truv({"--quantities"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = csv_lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("NAME  ", 0), 0u) << lines[0];
  std::vector<std::string> names;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    names.push_back(lines[i].substr(0, lines[i].find(' ')));
    // name, unit, group and meaning at least two blanks apart.
    EXPECT_NE(lines[i].find("  "), std::string::npos) << lines[i];
  }
  for (const char* name : {"SITA", "PD", "A0PY", "SY", "LBS1", "LBS4", "AP", "APT", "APR", "HAREF",
                           "PA1_SPRINGS", "PB1_SPRINGS", "HW1", "HW2", "PI", "EQIVM", "QB1"}) {
    // A count of exactly 1 catches a name listed twice as well as one left out.
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
  // Each name is something --columns takes.
  for (const std::string& name : names) {
    const auto one = run_truv({"--sweep", "B=5:5:1", "--columns", name, reference_deck_path()});
    EXPECT_EQ(one.status, 0) << name << ": " << one.err;
  }
}

TEST(Outcomes, NoMachineOutputSpellsAMetreM) {
  const auto json = run_truv({"--format", "json", reference_deck_path()});
  ASSERT_EQ(json.status, 0);
  // The quotes around "M" confine the match to a whole JSON string, so names that merely contain
  // an M do not trip it. "kN/M" has none and so also finds kN/M2 and kN/M3.
  for (const char* old : {"\"M\"", "\"DG\"", "\"DEG\"", "kN/M", "\"kNM\"", "\"M2\""}) {
    EXPECT_EQ(json.out.find(old), std::string::npos) << old;
  }
  // The catalogue is held to a closed list of spellings, which also covers quantities the
  // reference document might not show. A quantity with a new unit needs that unit added here.
  for (const Quantity& q : quantities()) {
    EXPECT_TRUE(q.unit == "m" || q.unit == "m2" || q.unit == "kN" || q.unit == "kN/m" || q.unit == "kN/m2" ||
                q.unit == "kN/m3" || q.unit == "kN m" || q.unit == "deg" || q.unit == "-")
        << q.key() << ": " << q.unit;
  }
}

// The installed headers name what a caller needs: no stage routine, no
// block, no word of the calculation.
TEST(Outcomes, InstalledHeadersDeclareNoStageRoutine) {
  for (const char* header : {"constants.hpp", "deck.hpp", "equilibrium.hpp", "status.hpp", "sweep.hpp",
                             "truv.hpp"}) {
    const std::string text = testing::read_file(std::string(TRUV_SOURCE_DIR) + "/include/truv/" + header);
    // An empty text contains none of the forbidden words and would pass the search below.
    ASSERT_FALSE(text.empty()) << header;
    for (const char* name : {"SIDPRES", "LOAD(", "PA(", "PB(", "PDD", "PVV", "LIVWING", "ENR(", "TRUV(",
                             "SS(", "Calculation", "Design", "COM1", "COMC", "calculation()"}) {
      // This is a plain, case-sensitive text search, so a forbidden word in a header's comment
      // fails too. The open bracket in names such as "PA(" keeps longer names like PA1 from
      // matching.
      EXPECT_EQ(text.find(name), std::string::npos) << header << ": " << name;
    }
  }
}

TEST(Outcomes, ResultIsMadeOnlyByACalculation) {
  // Checked when the test is compiled: giving Result a default constructor stops the build here.
  static_assert(!std::is_default_constructible_v<Result>, "an empty Result would have nothing to answer");
  const Deck blank;
  EXPECT_EQ(title_text(blank), "");
  // A new deck's title is filled with 80 blanks, yet title_text gives it back as empty, so the
  // filling does not count as a title.
  EXPECT_EQ(std::count(blank.title.begin(), blank.title.end(), ' '), 80);
}

}  // namespace
}  // namespace truv
