// `truv check` over an archive: a folder of reports the program wrote for a
// few hundred decks of the generator, checked in one run on several threads.
#include <truv/truv.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/process.hpp"
#include "sweep/deck_generator.hpp"

namespace truv {
namespace {

TEST(CheckArchive, EveryReportOfAFolderOfGeneratedDecksAgrees) {
  std::vector<testing::DeckCase> cases = testing::branch_cases();
  for (const testing::DeckCase& c : testing::random_cases(300)) cases.push_back(c);
  const std::string dir = testing::temp_dir();
  std::vector<std::string> args{"check", "--jobs", "4"};
  int written = 0, stops = 0, defaults = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Constants k = cases[i].constants;
    // The report does not print the wing-wall height allowances: the
    // archive holds decks run with the built-in ones.
    k.HW1 = Constants{}.HW1;
    k.HW2 = Constants{}.HW2;
    const Result r = calculate(cases[i].deck, k);
    std::string text = report(r);
    if (r.outcome() == Outcome::kSkewStop) {
      text += std::string(skew_stop_text());
      ++stops;
    }
    if (r.outcome() == Outcome::kRefused) continue;
    defaults += cases[i].deck.LW < 0 ? 1 : 0;
    char name[32];
    std::snprintf(name, sizeof name, "/%04zu.rpt", i);
    testing::write_file(dir + name, text);
    args.push_back(dir + name);
    ++written;
  }
  ASSERT_GT(written, 300);
  // Decks that asked for the default wing-wall length, printed rounded.
  ASSERT_GT(defaults, 0);
  ASSERT_GT(stops, 0);
  const testing::ProcessResult r = testing::run_truv(args);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(r.err, "");
  long agree = 0;
  for (std::size_t pos = 0; (pos = r.out.find(": agrees: ", pos)) != std::string::npos; ++pos) ++agree;
  EXPECT_EQ(agree, written);
  for (std::size_t pos = 0, end; pos < r.out.size(); pos = end + 1) {
    end = r.out.find('\n', pos);
    const std::string line = r.out.substr(pos, end - pos);
    EXPECT_NE(line.find(": agrees: "), std::string::npos) << line;
    if (end == std::string::npos) break;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace truv
