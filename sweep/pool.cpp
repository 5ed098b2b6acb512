// The worker pool: rows taken one at a time from a shared counter, put into
// the sink by whichever thread computed them, and committed in blocks in
// row order by the calling thread, which also computes rows while it waits.
//
// Memory may run out in any thread (its own buffers, or the sink's).  A
// worker that runs out hands its row back and stops; the others take the
// row before any new one.  The calling thread is the last to give up: when
// its own row does not fit it leaves computing to the others while there
// are any, and when a commit does not fit it stops workers one by one, each
// taking its stack with it, until the commit fits.  The run fails for want
// of memory only when the calling thread runs out with no worker left,
// which is where a run on one thread would have failed.
#include "sweep/pool.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <new>
#include <optional>
#include <thread>

#include "report/quantities.hpp"

namespace truv {

RowStatus row_status(const Calculation& result) {
  // Whether any quantity is undefined, whichever columns are shown.
  return result_outcome(result);
}

std::string_view status_word(RowStatus status) { return outcome_word(status); }

namespace {

// The processors this process may run on.
int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Rows held in flight at most, whatever the threads: the memory a sink
// holds for them is the same on any number of threads, so that a run short
// of memory can always go on as one thread would.
constexpr std::int64_t kWindowRows = 1536;

constexpr std::int64_t kNoRow = -1;

}  // namespace

PoolShape pool_shape(std::int64_t rows, int jobs) {
  PoolShape shape;
  // Threads beyond the processors only take turns on them: they are not
  // started.
  const int processors = usable_processors();
  const int wanted = jobs > 0 ? std::min(jobs, processors) : processors;
  shape.jobs = static_cast<int>(std::clamp<std::int64_t>(rows, 1, wanted));
  // Each thread about two blocks ahead of the one being committed.
  const std::int64_t window_blocks = 4 + 2 * static_cast<std::int64_t>(shape.jobs);
  shape.block_size = std::clamp<std::int64_t>(
      std::min(rows / (static_cast<std::int64_t>(shape.jobs) * 16), kWindowRows / window_blocks), 1,
      256);
  shape.blocks = (rows + shape.block_size - 1) / shape.block_size;
  shape.window_blocks = std::clamp<std::int64_t>(window_blocks, 1, std::max<std::int64_t>(shape.blocks, 1));
  return shape;
}

RowPool::RowPool(const RowSource& source, std::vector<std::size_t> columns, std::size_t inputs,
                 std::int64_t rows, int jobs, const std::atomic<bool>* cancel)
    : source_(source), columns_(std::move(columns)), inputs_(inputs), rows_(rows), cancel_(cancel),
      shape_(pool_shape(rows, jobs)) {}

// The state of one run, shared by its threads.
class RowPool::Run {
 public:
  Run(const RowPool& pool, RowSink& sink)
      : pool_(pool), sink_(sink), returned_(static_cast<std::size_t>(pool.shape_.jobs)),
        done_(static_cast<std::size_t>(pool.shape_.window_blocks)) {
    for (auto& r : returned_) r.store(kNoRow);
  }

  ~Run() {
    stop_all();
    while (retire_one()) {
    }
  }

  // Starts up to `count` worker threads: as many as the system gives.
  void start_workers(int count) {
    try {
      workers_.reserve(static_cast<std::size_t>(count));
      for (int t = 1; t <= count; ++t) {
        workers_.push_back(std::make_unique<Worker>(*this, t));
        // Counted before it starts: the calling thread must never see no
        // workers while one is about to take rows.
        live_.fetch_add(1);
        if (!workers_.back()->start()) {
          live_.fetch_sub(1);
          workers_.pop_back();
          return;
        }
      }
    } catch (const std::bad_alloc&) {
      // The workers started so far run the rows.
    }
  }

  // The calling thread: commits the blocks in order, computing rows while
  // it waits for them.
  SweepOutcome commit_all(const std::function<void(std::int64_t, std::int64_t)>& progress) {
    SweepOutcome outcome;
    const std::int64_t rows = pool_.rows_;
    const PoolShape& shape = pool_.shape_;
    for (std::int64_t b = 0; b < shape.blocks; ++b) {
      const std::int64_t n = std::min(shape.block_size, rows - b * shape.block_size);
      if (!wait_for_block(b, n)) {
        if (out_of_memory_) return no_memory(outcome);
        break;
      }
      const std::int64_t through = b * shape.block_size + n;
      bool committed = false;
      for (;;) {
        try {
          committed = sink_.commit(through);
          break;
        } catch (const std::bad_alloc&) {
          // The commit cannot wait for others: a worker goes, and with it
          // the memory it held.
          if (!retire_one()) return no_memory(outcome);
        }
      }
      if (!committed) {
        outcome.kind = SweepOutcome::Kind::kSinkFailed;
        break;
      }
      outcome.rows = through;
      done_[slot(b)].store(0, std::memory_order_relaxed);
      committed_blocks_.store(b + 1, std::memory_order_release);
      wake(gate_);
      if (progress) progress(through, rows);
    }
    if (outcome.kind == SweepOutcome::Kind::kDone && outcome.rows < rows) {
      outcome.kind = SweepOutcome::Kind::kCancelled;
    }
    stop_all();
    return outcome;
  }

  // Stops every thread: no row is taken any more, and whoever waits wakes.
  void stop_all() {
    stop_.store(true);
    wake(gate_);
    wake(news_);
  }

 private:
  // A thread's own room for a row.
  struct Scratch {
    std::vector<float> inputs, values;
    explicit Scratch(const RowPool& pool) : inputs(pool.inputs_), values(pool.columns_.size()) {}
  };

  // A worker thread on a stack of its own, unmapped when it is joined (the
  // C library would keep a joined thread's stack for later threads).  A
  // row needs a few tens of kilobytes of stack; the default 8 MB would be
  // address space that a run short of memory lacks.
  class Worker {
   public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' frames are larger, and their state lives on the stack.
    static constexpr std::size_t kStack = std::size_t{8} << 20;
#else
    static constexpr std::size_t kStack = std::size_t{512} << 10;
#endif

    Worker(Run& run, int thread) : run_(run), thread_(thread) {}
    ~Worker() { join(); }

    bool start() {
      const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      void* stack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
      if (stack == MAP_FAILED) return false;
      // A guard page below the stack: an overflow faults, never overwrites.
      pthread_attr_t attr;
      bool started = mprotect(stack, page, PROT_NONE) == 0 && pthread_attr_init(&attr) == 0;
      if (started) {
        started = pthread_attr_setstack(&attr, static_cast<char*>(stack) + page, kStack - page) == 0 &&
                  pthread_create(&id_, &attr, &Worker::main, this) == 0;
        pthread_attr_destroy(&attr);
      }
      if (!started) {
        munmap(stack, kStack);
        return false;
      }
      stack_ = stack;
      return true;
    }

    // Asks the thread to leave once its current row is put.
    void retire() { leave_.store(true); }

    void join() {
      if (stack_ == nullptr) return;
      pthread_join(id_, nullptr);
      munmap(stack_, kStack);
      stack_ = nullptr;
    }

   private:
    static void* main(void* self) {
      Worker& w = *static_cast<Worker*>(self);
      w.run_.work(w.thread_, w.leave_);
      return nullptr;
    }

    Run& run_;
    int thread_;
    std::atomic<bool> leave_{false};
    pthread_t id_{};
    void* stack_ = nullptr;
  };

  // A worker thread: rows until there are none, the run stops, the thread
  // is retired or it cannot get memory.
  void work(int thread, const std::atomic<bool>& leave) {
    try {
      Scratch scratch(pool_);
      while (!cancelled() && !leave.load()) {
        const std::int64_t i = take(&leave);
        if (i == kNoRow || !run_row(thread, i, scratch)) break;
      }
    } catch (const std::bad_alloc&) {
      // No room for this thread's own buffers: it takes no row.
    }
    if (cancelled()) stop_all();
    live_.fetch_sub(1);
    wake(news_);
  }

  // Stops the last worker and unmaps its stack; false when none is left.
  bool retire_one() {
    if (workers_.empty()) return false;
    workers_.back()->retire();
    wake(gate_);
    workers_.pop_back();  // joins it
    return true;
  }

  // Waits for the rows of block b (n of them), computing rows meanwhile;
  // false when the run stops first (out_of_memory_ says whether for want
  // of memory).
  bool wait_for_block(std::int64_t b, std::int64_t n) {
    std::atomic<std::int64_t>& done = done_[slot(b)];
    for (;;) {
      const std::uint32_t seen = news_.load();
      if (stop_.load() || cancelled()) return false;
      if (done.load(std::memory_order_acquire) >= n) return true;
      // After a row that did not fit, the rows are left to the workers
      // while there are any.
      if (!out_of_memory_ || live_.load() == 0) {
        const std::int64_t i = take(nullptr);
        if (i != kNoRow) {
          bool ran = false;
          try {
            if (!scratch_) scratch_.emplace(pool_);
            ran = run_row(0, i, *scratch_);
          } catch (const std::bad_alloc&) {
            give_back(0, i);
          }
          out_of_memory_ = !ran;
          // No worker takes rows any more: those that left may still hold
          // memory (their stacks) until they are joined.
          if (out_of_memory_ && live_.load() == 0 && !retire_one()) return false;
          continue;
        }
      }
      news_.wait(seen);
    }
  }

  SweepOutcome no_memory(SweepOutcome outcome) {
    outcome.kind = SweepOutcome::Kind::kNoResources;
    outcome.message = "not enough memory for the table";
    stop_all();
    return outcome;
  }

  std::size_t slot(std::int64_t b) const {
    return static_cast<std::size_t>(b % pool_.shape_.window_blocks);
  }

  bool cancelled() const {
    return pool_.cancel_ != nullptr && pool_.cancel_->load(std::memory_order_relaxed);
  }

  static void wake(std::atomic<std::uint32_t>& word) {
    word.fetch_add(1);
    word.notify_all();
  }

  // A row handed back, else the next row if its block is in the window;
  // kNoRow when the rows are all taken or the run stops.  A worker
  // (`leave` given) waits for a row to come within the window unless it is
  // told to leave; the calling thread (`leave` null) never waits here.
  std::int64_t take(const std::atomic<bool>* leave) {
    for (;;) {
      const std::uint32_t seen = gate_.load();
      if (stop_.load() || (leave != nullptr && leave->load())) return kNoRow;
      for (auto& r : returned_) {
        std::int64_t i = r.load();
        if (i != kNoRow && r.compare_exchange_strong(i, kNoRow)) return i;
      }
      std::int64_t i = next_.load(std::memory_order_relaxed);
      bool blocked = false;
      while (i < pool_.rows_) {
        const std::int64_t b = i / pool_.shape_.block_size;
        if (b >= committed_blocks_.load(std::memory_order_acquire) + pool_.shape_.window_blocks) {
          blocked = true;
          break;
        }
        if (next_.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) return i;
      }
      if (!blocked || leave == nullptr) return kNoRow;
      // Until a block is committed, a row is handed back or the run stops.
      gate_.wait(seen);
    }
  }

  void give_back(int thread, std::int64_t i) {
    returned_[static_cast<std::size_t>(thread)].store(i);
    wake(gate_);
    wake(news_);
  }

  // Computes row i and puts it; false (the row handed back) when there is
  // no memory for it.
  bool run_row(int thread, std::int64_t i, Scratch& scratch) {
    try {
      Deck deck;
      Constants constants;
      pool_.source_.prepare(i, deck, constants, scratch.inputs.data());
      const Calculation result = calculate_design(deck, constants);
      TableRow row;
      row.deck = &deck;
      row.constants = &constants;
      row.inputs = scratch.inputs.data();
      row.status = row_status(result);
      row.values = scratch.values.data();
      const std::vector<ReportQuantity>& all = report_quantities();
      for (std::size_t k = 0; k < pool_.columns_.size(); ++k) {
        // Undefined is NaN for every consumer, as Result gives it: never
        // computed, or not a finite number.
        const ReportQuantity& q = all[pool_.columns_[k]];
        scratch.values[k] = undefined(q, result) ? std::nanf("") : q.value(result);
      }
      sink_.put(i, row);
    } catch (const std::bad_alloc&) {
      give_back(thread, i);
      return false;
    }
    const std::int64_t b = i / pool_.shape_.block_size;
    const std::int64_t n = std::min(pool_.shape_.block_size, pool_.rows_ - b * pool_.shape_.block_size);
    if (done_[slot(b)].fetch_add(1, std::memory_order_acq_rel) + 1 == n) wake(news_);
    return true;
  }

  const RowPool& pool_;
  RowSink& sink_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<std::int64_t> next_{0};              // the next row not yet taken
  std::atomic<std::int64_t> committed_blocks_{0};  // blocks committed so far
  std::atomic<bool> stop_{false};
  std::atomic<int> live_{0};  // worker threads still taking rows
  // Bumped when a block is committed, a row handed back or the run stops:
  // what the workers wait on.
  std::atomic<std::uint32_t> gate_{0};
  // Bumped when a block is done, a row handed back, a worker leaves or the
  // run stops: what the calling thread waits on.
  std::atomic<std::uint32_t> news_{0};
  // Per thread (0: the calling thread): a row it could not finish.
  std::vector<std::atomic<std::int64_t>> returned_;
  // Per block in the window: its rows put so far.
  std::vector<std::atomic<std::int64_t>> done_;
  // The calling thread's room for a row, made when it first takes one.
  std::optional<Scratch> scratch_;
  bool out_of_memory_ = false;  // the calling thread's last row did not fit
};

SweepOutcome RowPool::run(TableLayout layout, RowSink& sink,
                          const std::function<void(std::int64_t, std::int64_t)>& progress) {
  SweepOutcome outcome;
  layout.rows = rows_;
  layout.window = shape_.window();
  try {
    if (!sink.start(layout)) {
      outcome.kind = SweepOutcome::Kind::kSinkFailed;
      return outcome;
    }
  } catch (const std::bad_alloc&) {
    outcome.kind = SweepOutcome::Kind::kNoResources;
    outcome.message = "not enough memory for the table";
    return outcome;
  }
  if (rows_ == 0) return outcome;

  std::optional<Run> run;
  try {
    run.emplace(*this, sink);
  } catch (const std::bad_alloc&) {
    outcome.kind = SweepOutcome::Kind::kNoResources;
    outcome.message = "not enough memory for the table";
    return outcome;
  }
  // The calling thread is one of the jobs; fewer threads than asked for
  // when the system has no more to give, and the rows run on those that
  // started.
  run->start_workers(shape_.jobs - 1);
  return run->commit_all(progress);
}

}  // namespace truv
