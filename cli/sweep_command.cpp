#include "cli/sweep_command.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <truv/sweep.hpp>

#include "cli/progress.hpp"

namespace truv {

namespace {

// Set by SIGINT during a sweep, so that the rows written so far end cleanly
// and the progress bar ends its line.
std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int) { interrupted.store(true); }

// The option each part of a sweep request comes from.
std::string option_of(SweepField field) {
  switch (field) {
    case SweepField::kAxes: return "--sweep: ";
    case SweepField::kColumns: return "--columns: ";
    case SweepField::kPart: return "--part: ";
    case SweepField::kMaxRuns: return "--max-runs: ";
    case SweepField::kNone: break;
  }
  return "";
}

int usage_error(std::FILE* err, const std::string& message) {
  std::fprintf(err, "truv: %s\ntruv: try 'truv --help' for more information\n", message.c_str());
  return static_cast<int>(ExitStatus::kUsage);
}

}  // namespace

int run_sweep_command(const Deck& deck, const Options& options, std::FILE* out, std::FILE* err) {
  SweepRequest request;
  request.deck = deck;
  request.constants = options.constants;
  for (const std::string& text : options.sweeps) {
    auto parsed = SweepAxis::parse(text);
    if (auto* message = std::get_if<std::string>(&parsed)) return usage_error(err, "--sweep: " + *message);
    request.axes.push_back(std::move(std::get<SweepAxis>(parsed)));
  }
  request.columns = options.columns;
  request.jobs = options.jobs;
  request.max_runs = options.max_runs;
  request.part = options.part;
  request.parts = options.parts;
  request.cancel = &interrupted;

  interrupted.store(false);
  struct sigaction action {}, previous{};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous);

  Progress bar(out, err);
  const SweepOutcome outcome = run_sweep(
      request,
      [out](std::string_view text) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
      },
      [&bar](std::int64_t done, std::int64_t total) { bar.update(done, total); });
  bar.finish();
  sigaction(SIGINT, &previous, nullptr);

  const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  switch (outcome.kind) {
    case SweepOutcome::Kind::kBadRequest:
      return usage_error(err, option_of(outcome.field) + outcome.message);
    case SweepOutcome::Kind::kNoResources:
      std::fprintf(err, "truv: %s: the table is incomplete\n", outcome.message.c_str());
      return static_cast<int>(ExitStatus::kNoResources);
    case SweepOutcome::Kind::kCancelled:
      std::fprintf(err, "truv: interrupted after %lld rows\n",
                   static_cast<long long>(outcome.rows));
      return static_cast<int>(ExitStatus::kInterrupted);
    case SweepOutcome::Kind::kSinkFailed:
    case SweepOutcome::Kind::kDone:
      break;
  }
  if (outcome.kind == SweepOutcome::Kind::kSinkFailed || !flushed) {
    const int e = errno;
    std::fprintf(err, "truv: cannot write the sweep%s%s\n", e != 0 ? ": " : "",
                 e != 0 ? std::strerror(e) : "");
    return static_cast<int>(ExitStatus::kOutputFailed);
  }
  return static_cast<int>(ExitStatus::kOk);
}

}  // namespace truv
