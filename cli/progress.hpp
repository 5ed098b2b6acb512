// The progress bar of a long sweep: runs done, rate and time left, redrawn
// on one line of standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace truv {

class Progress {
 public:
  // Shown only when `err` is a terminal that `out` is not: a bar between
  // the rows of a table on the same screen would garble both.
  Progress(std::FILE* out, std::FILE* err);

  // Silent for the first half second; then redrawn ten times a second.
  void update(std::int64_t done, std::int64_t total);
  // Ends the line of a bar that was shown (also of an interrupted one).
  void finish();

 private:
  std::FILE* err_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace truv
