// Sweeps and batches: many decks run on a pool of threads, one table row
// per deck, handed to a sink as numbers (CsvWriter turns them into CSV).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <truv/constants.hpp>
#include <truv/deck.hpp>
#include <truv/status.hpp>

namespace truv {

// One swept quantity (a deck quantity or a constant) and its values.
class SweepAxis {
 public:
  // A count above this is not worked out exactly; no grid that large runs.
  static constexpr std::int64_t kHuge = std::int64_t{1} << 60;

  // NAME=FROM:TO:STEP: the values FROM + i STEP for i = 0, 1, ... up to and
  // including TO, formed exactly in decimal (so D=0:1:0.1 ends on 1 and has
  // eleven values), each rounded to single precision as the deck reader
  // rounds the same number.  The axis, or a message for the user.
  static std::variant<SweepAxis, std::string> parse(std::string_view text);
  // NAME and a list of values, taken as they are (at least one).
  static std::variant<SweepAxis, std::string> of_values(std::string_view name,
                                                        std::vector<float> values);

  const std::string& name() const { return name_; }
  // The number of values, at most kHuge.
  std::int64_t count() const { return count_; }
  // Value i, 0 <= i < count().
  float value(std::int64_t i) const;
  // Sets this quantity to `v` in the deck or the constants.
  void apply(float v, Deck& deck, Constants& constants) const;

 private:
  bool set_name(std::string_view name);

  std::string name_;
  int deck_index_ = -1;  // 0-based deck quantity, or -1 for a constant
  float Constants::*constant_ = nullptr;
  std::int64_t count_ = 0;
  std::vector<float> list_;  // the values of of_values()
  // FROM and STEP as signed integers in units of 10^exponent_.
  bool from_negative_ = false, step_negative_ = false;
  std::vector<std::uint32_t> from_, step_;  // base 10^9, least significant first
  long exponent_ = 0;
};

// Rows beyond this many are refused unless a request raises its limit.
inline constexpr std::int64_t kDefaultMaxRuns = 1000000;

// ---------------------------------------------------------------------------
// The table of a sweep or a batch, and the sinks that take its rows.
//
// A run of many decks is one table: a row per deck, in a fixed order, with
// the row's input values, its status and the chosen result columns, all as
// numbers.  The runner computes the rows on a pool of threads and hands
// them to a RowSink:
//
//   start(layout)      once, on the calling thread, before any row: the
//                      columns and the number of rows, so that a sink can
//                      allocate its columns once at their final size;
//   put(index, row)    once per row, from whichever thread computed it, at
//                      the same time as other puts of other rows, in no
//                      particular order: the sink writes row `index` in
//                      place (a column store writes element `index` of each
//                      column, a text sink formats the row into a slot);
//   commit(rows)       on the calling thread, with `rows` increasing: rows
//                      [0, rows) have all been put, so an ordered sink may
//                      pass them on now.  The last call has layout.rows
//                      (none when there are no rows).
//
// With c the rows of the last commit (0 before the first), put() is called
// only for index < c + layout.window: a sink that holds rows until their
// commit needs layout.window slots, and row `index` may use slot
// index % layout.window.  A sink that writes in place can ignore it.
//
// Memory: start() throwing std::bad_alloc ends the run (kNoResources)
// before any row.  put() may throw std::bad_alloc: its thread stops and the
// row is put again, from another thread.  commit() may throw std::bad_alloc
// before it has passed anything on: a worker thread is stopped, to free what
// it holds, and commit() is called again with the same rows.  Nothing else
// may be thrown from put().  Worker threads have stacks of 512 KB.

// What a row's status says: kOk; kNonFinite when a result column of any
// quantity is not a finite number; kOutsideDomain when the row's deck fails
// a condition of the method (its figures are there but do not describe its
// culvert); kSkewStop or kRefused when the deck has no results (every value
// is then NaN).
using RowStatus = ExitStatus;

struct TableLayout {
  // The table's input columns: the swept quantities (the first axis first),
  // or the deck quantities and constants a batch names.
  std::vector<std::string> inputs;
  // The result columns, by key ("PD", "A0PY(3)"), in the order chosen.
  std::vector<std::string> columns;
  // A batch with titles: each row's deck has its own title worth showing.
  bool titles = false;
  // The rows of this run, indexed 0 to rows - 1; row 0 is row `first` of
  // the whole table, which has `total` rows (a part of a sweep or batch
  // runs rows [first, first + rows)).
  std::int64_t rows = 0;
  std::int64_t first = 0;
  std::int64_t total = 0;
  // Rows in flight at most (see above); at least 1.
  std::int64_t window = 1;
};

// One row as the runner hands it to put().  The pointers are valid during
// the call only.
struct TableRow {
  const Deck* deck = nullptr;  // the deck and constants the row ran with
  const Constants* constants = nullptr;
  const float* inputs = nullptr;  // layout.inputs.size() values
  RowStatus status = RowStatus::kOk;
  const float* values = nullptr;  // layout.columns.size() values
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // false: nothing runs, and the run ends as kSinkFailed.
  virtual bool start(const TableLayout& layout) = 0;
  // Safe to call from several threads at once for different rows.
  virtual void put(std::int64_t index, const TableRow& row) = 0;
  // false stops the run (kSinkFailed).
  virtual bool commit(std::int64_t rows) = 0;
};

// The table as CSV text: a header line, then one line per row in order,
// handed to `out` in pieces of whole lines (the header on its own), each as
// soon as its rows are committed.  The header names the title column
// "title" (when the table has one), the input columns, "status" and the
// result columns; a row holds the title (quoted when it must be), the input
// values, the status ("ok", "non-finite", "skew-check-stop" or "refused")
// and the results, numbers in the shortest form that reads back as the same
// float, nan/inf/-inf for undefined values, empty fields on a row without
// results.  `out` returns false to stop.
class CsvWriter : public RowSink {
 public:
  explicit CsvWriter(std::function<bool(std::string_view)> out, bool header = true);
  bool start(const TableLayout& layout) override;
  void put(std::int64_t index, const TableRow& row) override;
  bool commit(std::int64_t rows) override;

 private:
  std::function<bool(std::string_view)> out_;
  bool header_;
  TableLayout layout_;
  std::vector<std::string> slots_;  // the rows in flight, by index % window
  std::string text_;                // the rows of one commit
  std::int64_t committed_ = 0;
};

// ---------------------------------------------------------------------------
// Requests.

// What every table run takes besides its decks.
struct TableOptions {
  // Report quantities to write, by key ("PD", "A0PY(3)") or a table's name
  // for its nine rows; empty: every reported quantity.
  std::vector<std::string> columns;
  int jobs = 0;  // threads; 0, or more than the processors: one per processor
  // Run only part `part` (1-based) of `parts` contiguous slices of the rows;
  // the parts' rows in order are the whole table.
  std::int64_t part = 1, parts = 1;
  // Checked between rows: set it to stop the run early.
  const std::atomic<bool>* cancel = nullptr;
};

// The part of a request a problem is in, for each front end to name in its
// own words (an option, an argument, a JSON field); the messages name the
// quantity, the column or the value only.
enum class SweepField { kNone, kAxes, kColumns, kPart, kMaxRuns, kInputs };

struct SweepProblem {
  SweepField field = SweepField::kNone;
  std::string message;
};

// A grid: a deck run for every combination of a few swept quantities.
struct SweepRequest : TableOptions {
  Deck deck;
  Constants constants;
  std::vector<SweepAxis> axes;  // the first varies slowest
  std::int64_t max_runs = kDefaultMaxRuns;
  // For the text form of run_sweep: the header is written by every part
  // unless `header` is false.
  bool header = true;
};

// One deck of a batch, with its own constants.
struct BatchDeck {
  Deck deck;
  Constants constants;
};

// A batch: any sequence of decks, one row each, in order.
struct BatchRequest : TableOptions {
  std::vector<BatchDeck> decks;
  // Deck quantities and constants ("D", "PHAI") whose values each row
  // repeats as its input columns; may be empty.
  std::vector<std::string> inputs;
  // Whether the table shows each deck's title (TableLayout::titles).
  bool titles = false;
};

struct SweepOutcome {
  enum class Kind {
    kDone,         // every row was committed
    kBadRequest,   // nothing was run; `message` says why
    kSinkFailed,   // the sink refused the table or a row
    kCancelled,    // stopped through `cancel`
    // The last thread that could go on ran out of memory (threads that run
    // out while others go on only stop, leaving their rows to the others).
    kNoResources,
  };
  Kind kind = Kind::kDone;
  SweepField field = SweepField::kNone;  // for kBadRequest
  std::string message;
  std::int64_t rows = 0;  // rows committed
};

// The number of runs a request would make (all its parts), or its problem.
std::variant<std::int64_t, SweepProblem> sweep_size(const SweepRequest& request);

// The layout start() will receive, or why the request cannot run; for a
// caller that allocates before it runs.
std::variant<TableLayout, SweepProblem> table_layout(const SweepRequest& request);
std::variant<TableLayout, SweepProblem> table_layout(const BatchRequest& request);

// Runs the grid (the first axis varying slowest) or the batch on the
// worker pool and hands the rows to `sink`.  Each row is exactly what
// calculate() gives for its deck and constants.  `progress`, when given,
// is called from the calling thread after each commit with the rows done
// and the rows of this run.
SweepOutcome run_sweep(const SweepRequest& request, RowSink& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress = {});
SweepOutcome run_batch(const BatchRequest& request, RowSink& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// The grid as CSV text through a CsvWriter (with request.header): numbers
// in the shortest form that reads back as the same float, an empty field for
// an undefined value (not finite, or never computed on a stopped row).
SweepOutcome run_sweep(const SweepRequest& request,
                       const std::function<bool(std::string_view)>& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress = {});

}  // namespace truv
