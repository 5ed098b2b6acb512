// What a run was made from, as the program tells it: its version and the
// commit it was built from, the deck's source, the constants and the date.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json/json_reader.hpp"
#include "process.hpp"

namespace truv {
namespace {

using testing::run_truv;

// The first line git prints for `args` in the source tree; empty when git
// or the checkout is not there.
std::string git_line(const std::string& args) {
  const std::string command = "git -C '" + std::string(TRUV_SOURCE_DIR) + "' " + args + " 2>/dev/null";
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return {};
  char buf[256] = {};
  const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  const int status = pclose(p);
  std::string line = got && status == 0 ? buf : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

TEST(Version, NamesTheCommitBuiltFromWhenTheSourcesAreACheckout) {
  const auto r = run_truv({"--version"});
  ASSERT_EQ(r.status, 0);
  const std::string described = git_line("describe --tags --always");
  if (described.empty()) {
    EXPECT_EQ(r.out, "truv 1.0.0\n");
    return;
  }
  // The same commit, marked "-dirty" when the files differed from it when
  // the build was configured.
  const std::string start = "truv 1.0.0 (commit " + described;
  EXPECT_TRUE(r.out == start + ")\n" || r.out == start + "-dirty)\n") << r.out << " vs " << described;
}

// --set HW1=2 changes PWAX from 144.04 to 252.83 kN: the run must say so
// wherever its figures go.
TEST(RunRecord, TheJsonAndTheDrawingNameTheConstantsChangedTheSourceAndTheDate) {
  const std::string deck = testing::reference_deck_path();
  const std::string text = testing::read_file(deck);
  const std::string dir = testing::temp_dir();
  const std::string svg = dir + "/d.svg";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* input;
    const char* epoch;  // SOURCE_DATE_EPOCH, or nullptr
    std::string source;
    const char* date;  // in "run", or nullptr
    const char* constants;  // on the drawing's title block
  } const cases[] = {
      {"file, built-in", {deck}, "", nullptr, deck, nullptr, "constants: built-in"},
      {"HW1 = 2 from standard input", {"--set", "HW1=2"}, text.c_str(), nullptr,
       "standard input", nullptr, "constants: HW1 = 2 m (built-in 1)"},
      // 951782400 s is 2000-02-29 (10957 + 59 days).
      {"dated", {"--set", "HW1=2", "--set", "GS=18.5", deck}, "", "951782400", deck,
       "2000-02-29", "constants: GS = 18.5 kN/m3 (built-in 19); HW1 = 2 m (built-in 1)"},
  };
  for (const Case& c : cases) {
    if (c.epoch != nullptr) setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
    std::vector<std::string> json_args = {"--format", "json", "--svg", svg};
    json_args.insert(json_args.end(), c.args.begin(), c.args.end());
    const auto r = run_truv(json_args, c.input);
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const testing::Json run = testing::parse_json(r.out)["run"];
    EXPECT_EQ(run["version"].text, "1.0.0") << c.name;
    EXPECT_EQ(run["source"].text, c.source) << c.name;
    EXPECT_EQ(run.has("date"), c.date != nullptr) << c.name;
    if (c.date != nullptr) EXPECT_EQ(run["date"].text, c.date) << c.name;
    const bool hw1 = std::string(c.name) != "file, built-in";
    EXPECT_EQ(run["constants"]["HW1"]["value"].text, hw1 ? "2" : "1") << c.name;
    EXPECT_EQ(run["constants"]["HW1"]["built_in"].text, "1") << c.name;
    EXPECT_EQ(run["constants"]["HW1"]["changed"].boolean, hw1) << c.name;
    EXPECT_FALSE(run["constants"]["GC"]["changed"].boolean) << c.name;
    const std::string drawing = testing::read_file(svg);
    EXPECT_NE(drawing.find(c.constants), std::string::npos) << c.name;
    EXPECT_EQ(drawing.find("2000-02-29") != std::string::npos, c.date != nullptr) << c.name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace truv
