/*
 * Runs a sweep or a batch of decks and writes the rows as CSV to `out`. Each command turns the
 * Options into a request and hands run_table a callable that performs it; run_table supplies the
 * CSV writer, the progress bar and the Ctrl-C handling, then maps the outcome to a message and an
 * exit status. The flag `interrupted` is shared by the signal handler and the request, one for the
 * whole process, so tables must run one at a time.
 */
#include "cli/sweep_command.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include <truv/sweep.hpp>

#include "cli/batch_file.hpp"
#include "cli/progress.hpp"

namespace truv {

namespace {

// Set by SIGINT during a sweep, so that the rows written so far end cleanly
// and the progress bar ends its line.
std::atomic<bool> interrupted{false};

// Does nothing but set the flag, since very little else is allowed inside a signal handler.
extern "C" void on_interrupt(int) { interrupted.store(true); }

// The option each part of a sweep request comes from.
std::string option_of(SweepField field) {
  switch (field) {
    case SweepField::kAxes: return "--sweep: ";
    case SweepField::kColumns: return "--columns: ";
    case SweepField::kPart: return "--part: ";
    case SweepField::kMaxRuns: return "--max-runs: ";
    case SweepField::kInputs: return "--batch: ";
    case SweepField::kNone: break;
  }
  return "";
}

int usage_error(std::FILE* err, const std::string& message) {
  std::fprintf(err, "truv: %s\ntruv: try 'truv --help' for more information\n", message.c_str());
  return static_cast<int>(ExitStatus::kUsage);
}

}  // namespace

namespace {

// Runs a table (`run` given the CSV writer on `out` and the progress bar)
// with Ctrl-C stopping it after whole rows; the exit status.  `what` names
// the table in messages.
int run_table(const std::function<SweepOutcome(RowSink&, const std::function<void(std::int64_t, std::int64_t)>&)>& run,
              const char* what, std::FILE* out, std::FILE* err) {
  // Clears a Ctrl-C left from an earlier table. It must come before the handler is installed, or a
  // signal arriving in between would be lost.
  interrupted.store(false);
  struct sigaction action {}, previous{};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous);

  Progress bar(out, err);
  CsvWriter writer([out](std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
  });
  const SweepOutcome outcome =
      run(writer, [&bar](std::int64_t done, std::int64_t total) { bar.update(done, total); });
  bar.finish();
  // From here Ctrl-C acts as it did before the table.
  sigaction(SIGINT, &previous, nullptr);

  // Rows may still sit in the stream's buffer, so a full disk can show only now; a run that ended
  // as kDone can therefore still fail below.
  const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
  // The cases that return here take precedence over a failed flush.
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
    // Saved before fprintf can change it; zero leaves the reason out of the message.
    const int e = errno;
    std::fprintf(err, "truv: cannot write the %s%s%s\n", what, e != 0 ? ": " : "",
                 e != 0 ? std::strerror(e) : "");
    return static_cast<int>(ExitStatus::kOutputFailed);
  }
  return static_cast<int>(ExitStatus::kOk);
}

// The options a sweep and a batch share.
void set_table_options(TableOptions& request, const Options& options) {
  request.columns = options.columns;
  request.jobs = options.jobs;
  request.part = options.part;
  request.parts = options.parts;
  // Points at the flag that on_interrupt sets, which is how Ctrl-C reaches the run.
  request.cancel = &interrupted;
}

}  // namespace

int run_sweep_command(const Deck& deck, const Options& options, std::FILE* out, std::FILE* err) {
  SweepRequest request;
  request.deck = deck;
  request.constants = options.constants;
  for (const std::string& text : options.sweeps) {
    // Options carries the axes as text, so they are parsed again here to get the values the
    // request needs.
    auto parsed = SweepAxis::parse(text);
    if (auto* message = std::get_if<std::string>(&parsed)) return usage_error(err, "--sweep: " + *message);
    request.axes.push_back(std::move(std::get<SweepAxis>(parsed)));
  }
  set_table_options(request, options);
  request.max_runs = options.max_runs;
  // Capturing by reference is enough, because run_table calls the function before it returns.
  return run_table([&request](RowSink& sink, const auto& progress) {
    return run_sweep(request, sink, progress);
  }, "sweep", out, err);
}

int run_batch_command(const Deck& base, const Options& options, std::FILE* out, std::FILE* err) {
  const bool from_stdin = options.batch_path == "-";
  const std::string source = from_stdin ? "standard input" : options.batch_path;
  std::FILE* in = from_stdin ? stdin : std::fopen(options.batch_path.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(err, "truv: cannot open the batch '%s': %s\n", options.batch_path.c_str(),
                 std::strerror(errno));
    return static_cast<int>(ExitStatus::kBadDeck);
  }
  // The run limit goes to the reader here, while a sweep puts it in its request. The table is read
  // before run_table starts, so an unreadable one leaves no CSV on `out`.
  auto read = read_batch_file(in, source, base, options.constants, options.max_runs);
  // Standard input was not opened here, so it is left open.
  if (!from_stdin) std::fclose(in);
  if (auto* message = std::get_if<std::string>(&read)) {
    std::fprintf(err, "truv: %s\n", message->c_str());
    return static_cast<int>(ExitStatus::kBadDeck);
  }
  BatchRequest& request = std::get<BatchRequest>(read);
  set_table_options(request, options);
  return run_table([&request](RowSink& sink, const auto& progress) {
    return run_batch(request, sink, progress);
  }, "batch", out, err);
}

}  // namespace truv
