// The sweep runner: the runs of a grid spread over worker threads, their
// rows handed out in grid order whatever the number of threads.
#include <truv/sweep.hpp>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/shortest.hpp"
#include "report/quantities.hpp"
#include "run/truv.hpp"
#include "sweep/row.hpp"

namespace truv {

namespace {

// ---------------------------------------------------------------------------
// Rows.

// The longest number written: "-1.17549435e-38".
constexpr std::size_t kMaxNumber = 16;

// Writes v at p in the shortest form that reads back as the same float
// (nothing for an undefined value); returns the end.
char* put_number(char* p, float v) { return put_shortest(p, v, kCsvNonFinite); }

char* put_text(char* p, std::string_view text) { return std::copy(text.begin(), text.end(), p); }

}  // namespace

char* put_row_fields(char* p, const Calculation& result, const std::vector<std::size_t>& columns) {
  // The status says whether any quantity is undefined, whichever columns
  // are written.
  p = put_text(p, outcome_word(result_outcome(result)));
  if (result.outcome != Outcome::kOk) return std::fill_n(p, columns.size(), ',');
  const std::vector<ReportQuantity>& all = report_quantities();
  for (const std::size_t k : columns) {
    *p++ = ',';
    p = put_number(p, all[k].value(result));
  }
  return p;
}

namespace {

struct Plan {
  std::vector<SweepAxis> axes;
  std::vector<std::size_t> columns;  // indices into report_quantities()
  std::int64_t runs = 1;             // of the whole grid
  std::int64_t first = 0, last = 0;  // the runs of this part: [first, last)
};

// Room for the row of a run.
struct Scratch {
  std::vector<char> text;
  explicit Scratch(const Plan& plan) : text((plan.axes.size() + 1 + plan.columns.size()) * (kMaxNumber + 1) + 32) {}
};

// Run `index` of the grid, the first axis varying slowest, as one CSV row.
void format_row(const Plan& plan, const Deck& base, const Constants& base_constants,
                std::int64_t index, Scratch& scratch, std::string& row) {
  Deck deck = base;
  Constants constants = base_constants;
  float swept[64];
  std::int64_t rest = index;
  for (std::size_t a = plan.axes.size(); a-- > 0;) {
    const SweepAxis& axis = plan.axes[a];
    swept[a] = axis.value(rest % axis.count());
    rest /= axis.count();
  }
  for (std::size_t a = 0; a < plan.axes.size(); ++a) plan.axes[a].apply(swept[a], deck, constants);

  const Calculation result = calculate_design(deck, constants);
  char* p = scratch.text.data();
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    p = put_number(p, swept[a]);
    *p++ = ',';
  }
  p = put_row_fields(p, result, plan.columns);
  *p++ = '\n';
  row.assign(scratch.text.data(), p);
}

// The processors this process may run on.
int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The rows of one block of consecutive runs, filled by the workers in any
// order and handed out in order.
struct Block {
  std::vector<std::string> rows;
  std::atomic<std::int64_t> done{0};
};

// Rows held in flight at most, whatever the threads and the grid.
constexpr std::int64_t kRowBudget = 16384;

// The plan of a request: its axes, its columns and the slice of the grid it
// runs; or what is wrong with it.
std::variant<Plan, SweepProblem> make_plan(const SweepRequest& request) {
  using F = SweepField;
  Plan plan;
  plan.axes = request.axes;
  if (plan.axes.empty()) return SweepProblem{F::kAxes, "a sweep needs at least one swept quantity"};
  if (plan.axes.size() > 64) return SweepProblem{F::kAxes, "at most 64 quantities can be swept at once"};
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (plan.axes[a].name() == plan.axes[b].name()) {
        return SweepProblem{F::kAxes, plan.axes[a].name() + " is given twice"};
      }
    }
  }
  // The grid's size, refused before anything runs.
  for (const SweepAxis& axis : plan.axes) {
    if (axis.count() > request.max_runs || plan.runs > request.max_runs / axis.count()) {
      std::string size = "more than " + std::to_string(request.max_runs);
      if (axis.count() < SweepAxis::kHuge) {
        long double total = 1;
        for (const SweepAxis& other : plan.axes) total *= other.count();
        if (total < 1e18L) size = std::to_string(static_cast<long long>(total));
      }
      return SweepProblem{F::kMaxRuns, "the sweep has " + size + " runs; the limit is " +
                                           std::to_string(request.max_runs) + " (raise it to run them)"};
    }
    plan.runs *= axis.count();
  }
  if (request.parts < 1 || request.part < 1 || request.part > request.parts) {
    return SweepProblem{F::kPart, "part " + std::to_string(request.part) + " of " +
                                      std::to_string(request.parts) + ": needs 1 <= part <= parts"};
  }
  // Part k of n: runs [floor((k-1) R / n), floor(k R / n)).
  auto edge = [&](std::int64_t k) {
    return static_cast<std::int64_t>(static_cast<unsigned __int128>(plan.runs) *
                                     static_cast<unsigned __int128>(k) /
                                     static_cast<unsigned __int128>(request.parts));
  };
  plan.first = edge(request.part - 1);
  plan.last = edge(request.part);

  const std::vector<ReportQuantity>& all = report_quantities();
  if (request.columns.empty()) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (all[k].printed()) plan.columns.push_back(k);
    }
  }
  for (const std::string& name : request.columns) {
    if (name.empty()) return SweepProblem{F::kColumns, "empty column name"};
    std::size_t found = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
      // A table column by its name alone stands for its nine rows.
      if (all[k].key() == name || (all[k].row != 0 && all[k].name == name)) {
        plan.columns.push_back(k);
        ++found;
      }
    }
    if (found == 0) return SweepProblem{F::kColumns, "unknown column '" + name + "'"};
  }
  return plan;
}

}  // namespace

std::variant<std::int64_t, SweepProblem> sweep_size(const SweepRequest& request) {
  auto plan = make_plan(request);
  if (auto* problem = std::get_if<SweepProblem>(&plan)) return *problem;
  return std::get<Plan>(plan).runs;
}

SweepOutcome run_sweep(const SweepRequest& request,
                       const std::function<bool(std::string_view)>& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
  SweepOutcome outcome;
  auto planned = make_plan(request);
  if (auto* problem = std::get_if<SweepProblem>(&planned)) {
    outcome.kind = SweepOutcome::Kind::kBadRequest;
    outcome.field = problem->field;
    outcome.message = problem->message;
    return outcome;
  }
  const Plan& plan = std::get<Plan>(planned);
  const std::vector<ReportQuantity>& all = report_quantities();

  if (request.header) {
    std::string header;
    for (const SweepAxis& axis : plan.axes) header += axis.name() + ",";
    header += "status";
    for (const std::size_t k : plan.columns) header += "," + all[k].key();
    header += '\n';
    if (!sink(header)) {
      outcome.kind = SweepOutcome::Kind::kSinkFailed;
      return outcome;
    }
  }
  const std::int64_t first = plan.first;
  const std::int64_t runs = plan.last - plan.first;
  if (runs == 0) return outcome;

  // Threads beyond the processors only take turns on them: they are not
  // started.  The calling thread writes and, when its block is not ready,
  // runs rows itself, so a sweep goes on even when no thread can be started.
  const int processors = usable_processors();
  const int wanted = request.jobs > 0 ? std::min(request.jobs, processors) : processors;
  const int jobs = static_cast<int>(std::min<std::int64_t>(wanted, runs));
  const std::int64_t block_size =
      std::clamp<std::int64_t>(runs / (static_cast<std::int64_t>(jobs) * 16), 1, 256);
  const std::int64_t blocks = (runs + block_size - 1) / block_size;
  const std::int64_t window = std::clamp<std::int64_t>(
      std::min<std::int64_t>(4 + 2 * jobs, kRowBudget / block_size), 1, blocks);
  auto size_of = [&](std::int64_t b) { return std::min(block_size, runs - b * block_size); };

  std::vector<Block> ring;
  try {
    ring = std::vector<Block>(static_cast<std::size_t>(window));
    for (Block& b : ring) b.rows.resize(static_cast<std::size_t>(block_size));
  } catch (const std::bad_alloc&) {
    outcome.kind = SweepOutcome::Kind::kNoResources;
    outcome.message = "not enough memory for the sweep";
    return outcome;
  }
  std::atomic<std::int64_t> next{0};
  std::atomic<std::int64_t> written{0};  // blocks handed out so far
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};  // a worker ran out of memory
  auto cancelled = [&request] {
    return request.cancel != nullptr && request.cancel->load(std::memory_order_relaxed);
  };
  // Stops every thread: no run is taken any more, and whoever waits for a
  // block or for the writer wakes up.
  auto abort_all = [&]() {
    stop.store(true);
    written.store(blocks + window, std::memory_order_release);
    written.notify_all();
    for (Block& b : ring) {
      b.done.fetch_add(std::int64_t{1} << 40, std::memory_order_acq_rel);
      b.done.notify_all();
    }
  };

  // Takes the next run if its block fits in the window; false when there is
  // none to take now.
  auto run_one = [&](Scratch& scratch, bool wait) -> bool {
    std::int64_t i = next.load(std::memory_order_relaxed);
    for (;;) {
      if (i >= runs || stop.load(std::memory_order_relaxed)) return false;
      const std::int64_t b = i / block_size;
      const std::int64_t w = written.load(std::memory_order_acquire);
      if (w + window <= b) {
        if (!wait) return false;
        // Wait until the block that used this slot of the ring is written.
        written.wait(w, std::memory_order_acquire);
        i = next.load(std::memory_order_relaxed);
        continue;
      }
      if (next.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) break;
    }
    const std::int64_t b = i / block_size;
    Block& block = ring[static_cast<std::size_t>(b % window)];
    try {
      format_row(plan, request.deck, request.constants, first + i, scratch,
                 block.rows[static_cast<std::size_t>(i % block_size)]);
    } catch (const std::bad_alloc&) {
      failed.store(true);
      abort_all();
      return false;
    }
    if (block.done.fetch_add(1, std::memory_order_acq_rel) + 1 == size_of(b)) {
      block.done.notify_one();
    }
    return true;
  };

  std::vector<std::thread> workers;
  auto work = [&]() {
    try {
      Scratch scratch(plan);
      while (!cancelled() && run_one(scratch, true)) {
      }
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
    if (cancelled() || failed.load()) abort_all();
  };
  // The calling thread is one of the jobs.
  try {
    workers.reserve(static_cast<std::size_t>(jobs - 1));
    for (int t = 1; t < jobs; ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the rest run on those that started.
  } catch (const std::bad_alloc&) {
  }

  bool ok = true;
  std::string text;
  try {
    Scratch scratch(plan);
    for (std::int64_t b = 0; b < blocks && ok; ++b) {
      Block& block = ring[static_cast<std::size_t>(b % window)];
      const std::int64_t n = size_of(b);
      for (std::int64_t d = block.done.load(std::memory_order_acquire); d < n;
           d = block.done.load(std::memory_order_acquire)) {
        if (stop.load() || cancelled()) break;
        // Help with the rows rather than wait, when there are rows to take.
        if (!run_one(scratch, false)) block.done.wait(d, std::memory_order_acquire);
      }
      if (stop.load() || cancelled()) break;
      text.clear();
      for (std::int64_t r = 0; r < n; ++r) text += block.rows[static_cast<std::size_t>(r)];
      ok = sink(text);
      if (ok) outcome.rows += n;
      block.done.store(0, std::memory_order_relaxed);
      written.store(b + 1, std::memory_order_release);
      written.notify_all();
      if (progress) progress(std::min((b + 1) * block_size, runs), runs);
    }
  } catch (const std::bad_alloc&) {
    failed.store(true);
  }
  abort_all();
  for (std::thread& t : workers) t.join();

  if (failed.load()) {
    outcome.kind = SweepOutcome::Kind::kNoResources;
    outcome.message = "not enough memory for the sweep";
  } else if (!ok) {
    outcome.kind = SweepOutcome::Kind::kSinkFailed;
  } else if (outcome.rows < runs) {
    outcome.kind = SweepOutcome::Kind::kCancelled;
  }
  return outcome;
}

}  // namespace truv
