// The worker pool of sweeps and batches: the rows of a table computed on a
// few threads, put into a sink as they are done and committed in row order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <truv/sweep.hpp>

#include "run/truv.hpp"

namespace truv {

// Where the decks of a table's rows come from.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Row `index` (0-based in this run) into `deck` and `constants` and its
  // input values into `inputs`.  Called from any thread.
  virtual void prepare(std::int64_t index, Deck& deck, Constants& constants,
                       float* inputs) const = 0;
};

// The status a table row shows for a calculation, and its word in a table
// ("ok", "non-finite", "skew-check-stop", "refused").
RowStatus row_status(const Calculation& result);
std::string_view status_word(RowStatus status);

// How a run of `rows` rows on up to `jobs` threads is laid out: the
// threads, the blocks of consecutive rows that are committed together and
// the blocks in flight at most.
struct PoolShape {
  int jobs = 1;
  std::int64_t block_size = 1;
  std::int64_t blocks = 0;
  std::int64_t window_blocks = 1;
  // The rows in flight at most: what TableLayout::window is.
  std::int64_t window() const { return window_blocks * block_size; }
};
PoolShape pool_shape(std::int64_t rows, int jobs);

class RowPool {
 public:
  // `columns`: indices into report_quantities(); `rows`: the rows of this
  // run; `jobs` as TableOptions::jobs.
  RowPool(const RowSource& source, std::vector<std::size_t> columns, std::size_t inputs,
          std::int64_t rows, int jobs, const std::atomic<bool>* cancel);

  // Starts `sink` with `layout` (its window set) and runs every
  // row.  The calling thread is one of the workers, and the only one that
  // commits; a thread that cannot get memory for a row hands the row back
  // and stops, and the run fails for want of memory only when no other
  // thread is left to take it.
  SweepOutcome run(TableLayout layout, RowSink& sink,
                   const std::function<void(std::int64_t, std::int64_t)>& progress);

 private:
  class Run;

  const RowSource& source_;
  std::vector<std::size_t> columns_;
  std::size_t inputs_;
  std::int64_t rows_;
  const std::atomic<bool>* cancel_;
  PoolShape shape_;
};

}  // namespace truv
