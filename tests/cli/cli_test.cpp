// The program as a user meets it: options, input channels, messages and
// exit statuses.
#include <gtest/gtest.h>

#include <truv/truv.hpp>

#include <algorithm>

#include <algorithm>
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
    const std::string line = "\n  " + code + std::string(5 - code.size(), ' ') + std::string(o.reason) + "\n";
    EXPECT_NE(list.find(line), std::string::npos) << code;
    ++lines;
  }
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), static_cast<long>(lines) + 1);
  for (const int code : {0, 1, 2, 3, 4, 5, 64, 130, 255}) {
    EXPECT_NE(list.find("\n  " + std::to_string(code) + " "), std::string::npos) << code;
  }
  EXPECT_NE(r.out.find("(default " + std::to_string(kDefaultMaxRuns) + ","), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, VersionPrintsOneLine) {
  const auto r = run_truv({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("truv ", 0), 0u);
  EXPECT_EQ(r.out.back(), '\n');
}

TEST(CommandLine, UsageErrorsGiveStatus64AndNoOutput) {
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
  EXPECT_FALSE(from_file.out.empty());
  EXPECT_EQ(from_file.out, from_stdin.out);
  EXPECT_EQ(from_file.out, from_dash.out);
}

TEST(SkewStop, WritesTwoLinesAndTheStopTextAndExitsWith2) {
  // B0 6, L 10, SITA 30: LB = 4.8038 < L/2.
  const auto r = run_truv({}, kTitle + "5 3 10 .5 .5 .5 3 30 60 1 1 100 10 1.5 1 1.5 4\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "  \n # SKEW ANGLE GA CHIISAI(SIDPRES) \n");
  // Before the stop text, one line with the reason and its figures.
  EXPECT_EQ(r.err,
            "truv: the skew angle SITA = 30.0000 DG is too small for the culvert length: the "
            "short side wall LB = 4.8038 M is shorter than half the length, L/2 = 5.0000 M\n"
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
      {"missing second record", "'T'\n", "(A)"},
      {"ten numbers", kTitle + "1 2 3 4 5 6 7 8 9 10\n", "BETA"},
      {"not a number", kTitle + "5 3 10 .5 .5 .5 3 abc\n", "SITA"},
      {"beyond single precision", kTitle + "5 3 1e39\n", "3:5:"},
  };
  for (const Case& c : cases) {
    const auto r = run_truv({}, c.deck);
    EXPECT_EQ(r.status, 255) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.rfind("truv: ", 0), 0u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.expect_in_message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
  }
}

TEST(OutputFailure, FullDiskGivesAMessageAndStatus3) {
  const auto r = run_truv({reference_deck_path()}, "", "/dev/full");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace truv
