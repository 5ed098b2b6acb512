// The progress bar of a sweep: on a terminal of its own only, and a line of
// its own when it ends, interrupted or not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cli/progress.hpp"

namespace truv {
namespace {

// A pseudo-terminal: what the program writes to its slave side is read back
// from the master side.
class Terminal {
 public:
  Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
    stream_ = fdopen(slave_, "w");
  }
  ~Terminal() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (master_ >= 0) close(master_);
  }
  std::FILE* stream() const { return stream_; }
  std::string drain() const {
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
    return s;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* stream_ = nullptr;
};

// Past the half second a bar waits before it shows.
void Wait() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

TEST(ProgressBar, ShowsOnATerminalThatTheTableDoesNotGoTo) {
  Terminal err;
  std::FILE* table = std::tmpfile();
  Progress bar(table, err.stream());
  Wait();
  bar.update(500, 1000);
  bar.finish();
  const std::string shown = err.drain();
  EXPECT_NE(shown.find("500/1000 runs"), std::string::npos) << shown;
  // The line ends, so that the shell's prompt does not land on the bar.
  EXPECT_EQ(shown.back(), '\n');
  std::fclose(table);
}

TEST(ProgressBar, StaysAwayWhenTheTableGoesToTheSameTerminal) {
  Terminal both;
  Progress bar(both.stream(), both.stream());
  Wait();
  bar.update(500, 1000);
  bar.finish();
  EXPECT_EQ(both.drain(), "");
}

TEST(ProgressBar, NothingOnAFileOrForAQuickSweep) {
  std::FILE* err = std::tmpfile();
  std::FILE* out = std::tmpfile();
  {
    Progress bar(out, err);
    Wait();
    bar.update(5, 10);
    bar.finish();
  }
  EXPECT_EQ(std::ftell(err), 0L);
  Terminal quick;
  Progress fast(out, quick.stream());
  fast.update(10, 10);  // done before the half second
  fast.finish();
  EXPECT_EQ(quick.drain(), "");
  std::fclose(err);
  std::fclose(out);
}

}  // namespace
}  // namespace truv
