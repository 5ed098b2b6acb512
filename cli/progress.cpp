/*
 * Decides once, at construction, whether a bar may appear, then redraws it in place as runs
 * complete. update() sets `shown_` when it first draws, and finish() ends the line only if it is
 * set, so finish() may be called whether or not a bar appeared.
 */
#include "cli/progress.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

namespace truv {

namespace {

// Whether two streams are the same terminal device.
bool same_terminal(std::FILE* a, std::FILE* b) {
  struct stat sa, sb;
  if (fstat(fileno(a), &sa) != 0 || fstat(fileno(b), &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

}  // namespace

Progress::Progress(std::FILE* out, std::FILE* err)
    : err_(err),
      enabled_(isatty(fileno(err)) == 1 && !(isatty(fileno(out)) == 1 && same_terminal(out, err))),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::update(std::int64_t done, std::int64_t total) {
  if (!enabled_ || total <= 0) return;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // The last update skips the 100 ms limit so that the bar ends full. The half second also keeps
  // `elapsed` above zero for the division below.
  if (elapsed < 0.5 || (shown_ && now - last_ < std::chrono::milliseconds(100) && done < total)) {
    return;
  }
  last_ = now;
  shown_ = true;
  const double rate = done / elapsed;
  const double left = rate > 0 ? (total - done) / rate : 0;
  constexpr int kWidth = 30;
  // Needs done <= total, or the count of dots goes negative. 45 of 90 gives 15 '#' and 15 dots.
  const int filled = static_cast<int>(kWidth * static_cast<double>(done) / total);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  const long secs = std::lround(left);
  std::fprintf(err_, "\r[%s] %lld/%lld runs, %.0f runs/s, %ld:%02ld left ", bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total), rate, secs / 60,
               secs % 60);
  std::fflush(err_);
}

void Progress::finish() {
  if (!shown_) return;
  std::fputc('\n', err_);
  std::fflush(err_);
  shown_ = false;
}

}  // namespace truv
