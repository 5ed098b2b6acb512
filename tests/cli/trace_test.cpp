// What a run was made from, as the program tells it: its version and the
// commit it was built from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

}  // namespace
}  // namespace truv
