// The typed rows of sweeps and batches: what a sink is told and given
// against calculate() on each row's deck, the promises a sink builds on
// (each row once, commits in order, the window), and runs short of memory
// that go on on fewer threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <truv/truv.hpp>

#include "sweep/deck_generator.hpp"
#include "sweep/pool.hpp"

namespace truv {
namespace {

// A column store as a binding to arrays would be: every column allocated in
// start() at its final size, row i written in place by whichever thread
// computed it.  It also checks the runner's promises.
class ColumnSink : public RowSink {
 public:
  bool start(const TableLayout& layout) override {
    layout_ = layout;
    ++starts_;
    const auto rows = static_cast<std::size_t>(layout.rows);
    inputs_.assign(layout.inputs.size(), std::vector<float>(rows, -1.0f));
    values_.assign(layout.columns.size(), std::vector<float>(rows, -1.0f));
    status_.assign(rows, RowStatus::kUsage);
    titles_.assign(rows, std::string());
    puts_.assign(rows, 0);
    return true;
  }

  void put(std::int64_t index, const TableRow& row) override {
    fail_put(index);
    const std::int64_t committed = committed_.load();
    if (index < 0 || index >= layout_.rows || index >= committed + layout_.window) {
      outside_.store(true);
      return;
    }
    const auto i = static_cast<std::size_t>(index);
    for (std::size_t k = 0; k < inputs_.size(); ++k) inputs_[k][i] = row.inputs[k];
    for (std::size_t k = 0; k < values_.size(); ++k) values_[k][i] = row.values[k];
    status_[i] = row.status;
    titles_[i] = title_text(*row.deck);
    puts_[i] += 1;
  }

  bool commit(std::int64_t rows) override {
    fail_commit();
    if (rows <= committed_.load() || rows > layout_.rows) out_of_order_ = true;
    for (std::int64_t r = committed_.load(); r < rows; ++r) {
      if (puts_[static_cast<std::size_t>(r)] != 1) out_of_order_ = true;
    }
    committed_.store(rows);
    return true;
  }

  // Each row put once, inside the window, commits increasing to the end.
  void expect_kept_promises() const {
    EXPECT_EQ(starts_, 1);
    EXPECT_FALSE(outside_.load());
    EXPECT_FALSE(out_of_order_);
    EXPECT_EQ(committed_.load(), layout_.rows);
  }

  TableLayout layout_;
  std::vector<std::vector<float>> inputs_, values_;
  std::vector<RowStatus> status_;
  std::vector<std::string> titles_;

 protected:
  virtual void fail_put(std::int64_t) {}
  virtual void fail_commit() {}

 private:
  int starts_ = 0;
  std::vector<int> puts_;
  std::atomic<std::int64_t> committed_{0};
  std::atomic<bool> outside_{false};
  bool out_of_order_ = false;
};

bool same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Row r of the sink against calculate() on the same deck, through the
// public Result.
void expect_row(const ColumnSink& sink, std::size_t r, const Deck& deck, const Constants& constants) {
  const Result single = calculate(deck, constants);
  EXPECT_EQ(sink.status_[r], single.exit_status()) << "row " << r;
  // The result is NaN wherever it is undefined: never computed, or not a
  // finite number.
  for (std::size_t k = 0; k < sink.layout_.columns.size(); ++k) {
    const std::string& key = sink.layout_.columns[k];
    const float want = single[key];
    EXPECT_TRUE(same(sink.values_[k][r], want))
        << "row " << r << " " << key << ": " << sink.values_[k][r] << " vs " << want;
  }
}

SweepAxis axis(const char* text) { return std::get<SweepAxis>(SweepAxis::parse(text)); }

std::int64_t sweep_size_of(const SweepRequest& request) {
  return std::get<std::int64_t>(sweep_size(request));
}

// Skew stops, refusals, undefined results and plain rows, on one thread and
// on several; the second part of three of the same grid.
TEST(RowSink, GridRowsAreTheSingleRunsInGridOrder) {
  SweepRequest request;
  request.deck = testing::base_deck();
  // A negative MN with no wheel-load spread: a deep cover is refused.
  request.deck.NNW = 0.0f;
  request.deck.MN = -10.0f;
  request.constants.GS = 18.0f;
  request.axes = {axis("SITA=28:32:1"), axis("BETA=0:1:1"), axis("D=3:1e6:999997")};
  for (const int jobs : {1, 4}) {
    for (const std::int64_t part : {1, 2}) {
      request.jobs = jobs;
      request.part = part;
      request.parts = part == 1 ? 1 : 3;
      ColumnSink sink;
      const SweepOutcome outcome = run_sweep(request, sink);
      ASSERT_EQ(outcome.kind, SweepOutcome::Kind::kDone) << outcome.message;
      sink.expect_kept_promises();
      const TableLayout& layout = sink.layout_;
      EXPECT_EQ(layout.inputs, (std::vector<std::string>{"SITA", "BETA", "D"}));
      // By default the quantities the report prints.
      std::vector<std::string> printed;
      for (const Quantity& q : quantities()) {
        if (q.decimals >= 0) printed.push_back(q.key());
      }
      EXPECT_EQ(layout.columns, printed);
      EXPECT_EQ(layout.total, 20);
      // Part 2 of 3 of 20 rows: rows 6 to 12.
      EXPECT_EQ(layout.first, part == 1 ? 0 : 6);
      EXPECT_EQ(layout.rows, part == 1 ? 20 : 7);
      EXPECT_EQ(outcome.rows, layout.rows);
      std::set<RowStatus> seen;
      for (std::size_t r = 0; r < static_cast<std::size_t>(layout.rows); ++r) {
        const std::int64_t g = layout.first + static_cast<std::int64_t>(r);
        const float sita = 28.0f + static_cast<float>(g / 4), beta = static_cast<float>(g / 2 % 2),
                    d = g % 2 == 0 ? 3.0f : 1e6f;
        EXPECT_EQ(sink.inputs_[0][r], sita);
        EXPECT_EQ(sink.inputs_[1][r], beta);
        EXPECT_EQ(sink.inputs_[2][r], d);
        Deck deck = request.deck;
        deck.SITA = sita, deck.BETA = beta, deck.D = d;
        expect_row(sink, r, deck, request.constants);
        seen.insert(sink.status_[r]);
      }
      // The base deck's NNW 0 and MN -10 are outside the method: its rows
      // with figures are outside-domain.
      if (part == 1) {
        EXPECT_EQ(seen, (std::set<RowStatus>{RowStatus::kOutsideDomain, RowStatus::kNonFinite,
                                             RowStatus::kSkewStop, RowStatus::kRefused}));
      }
    }
  }
}

// Decks of every branch and random ones, each with its own constants and
// title, with chosen columns: the rows in input order.
TEST(RowSink, BatchRowsAreTheSingleRunsInInputOrder) {
  BatchRequest request;
  std::vector<testing::DeckCase> cases = testing::branch_cases();
  const std::vector<testing::DeckCase> random = testing::random_cases(60);
  cases.insert(cases.end(), random.begin(), random.end());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    set_title(cases[i].deck, "culvert " + std::to_string(i));
    request.decks.push_back({cases[i].deck, cases[i].constants});
  }
  request.inputs = {"PHAI", "D", "SITA"};
  request.titles = true;
  request.columns = {"RSH", "A0PY", "PD"};
  request.jobs = 3;
  ColumnSink sink;
  const SweepOutcome outcome = run_batch(request, sink);
  ASSERT_EQ(outcome.kind, SweepOutcome::Kind::kDone) << outcome.message;
  sink.expect_kept_promises();
  EXPECT_EQ(sink.layout_.inputs, request.inputs);
  EXPECT_TRUE(sink.layout_.titles);
  EXPECT_EQ(sink.layout_.columns.size(), 1u + 9u + 1u);
  EXPECT_EQ(sink.layout_.columns[1], "A0PY(1)");
  ASSERT_EQ(sink.layout_.rows, static_cast<std::int64_t>(cases.size()));
  for (std::size_t r = 0; r < cases.size(); ++r) {
    EXPECT_EQ(sink.titles_[r], "culvert " + std::to_string(r));
    EXPECT_EQ(sink.inputs_[0][r], cases[r].constants.PHAI);
    EXPECT_EQ(sink.inputs_[1][r], cases[r].deck.D);
    EXPECT_EQ(sink.inputs_[2][r], cases[r].deck.SITA);
    expect_row(sink, r, cases[r].deck, cases[r].constants);
  }

  // table_layout() tells beforehand what start() is told.
  const auto layout = table_layout(request);
  ASSERT_TRUE(std::holds_alternative<TableLayout>(layout));
  EXPECT_EQ(std::get<TableLayout>(layout).columns, sink.layout_.columns);
  EXPECT_EQ(std::get<TableLayout>(layout).rows, sink.layout_.rows);
  EXPECT_EQ(std::get<TableLayout>(layout).window, sink.layout_.window);
}

TEST(RowSink, WrongBatchesRunNothing) {
  struct Case {
    std::vector<std::string> inputs, columns;
    std::int64_t part, parts;
    SweepField field;
    const char* message;
  } const cases[] = {
      {{"DEPTH"}, {}, 1, 1, SweepField::kInputs, "'DEPTH' is neither a deck quantity nor a constant"},
      {{"D", "D"}, {}, 1, 1, SweepField::kInputs, "'D' is named twice"},
      {{"D"}, {"NOPE"}, 1, 1, SweepField::kColumns, "unknown column 'NOPE'"},
      {{"D"}, {}, 3, 2, SweepField::kPart, "part 3 of 2: needs 1 <= part <= parts"},
  };
  for (const Case& c : cases) {
    BatchRequest request;
    request.decks.push_back({testing::base_deck(), Constants{}});
    request.inputs = c.inputs;
    request.columns = c.columns;
    request.part = c.part;
    request.parts = c.parts;
    ColumnSink sink;
    const SweepOutcome outcome = run_batch(request, sink);
    EXPECT_EQ(outcome.kind, SweepOutcome::Kind::kBadRequest) << c.message;
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
    EXPECT_EQ(outcome.field, c.field) << c.message;
    EXPECT_TRUE(sink.layout_.columns.empty()) << "started for " << c.message;
  }
}

// A sink whose memory runs out as a policy says: in threads other than the
// caller's, for each worker's first row, always, or in commits.
class ShortOfMemory : public ColumnSink {
 public:
  enum class Policy { kWorkers, kFirstRowOfEachWorker, kEveryRow, kFirstCommit, kEveryCommit };
  explicit ShortOfMemory(Policy policy) : policy_(policy), caller_(std::this_thread::get_id()) {}

 protected:
  void fail_put(std::int64_t) override {
    const std::thread::id self = std::this_thread::get_id();
    switch (policy_) {
      case Policy::kWorkers:
        if (self != caller_) throw std::bad_alloc();
        break;
      case Policy::kFirstRowOfEachWorker: {
        std::lock_guard<std::mutex> lock(mutex_);
        if (self != caller_ && failed_.insert(self).second) throw std::bad_alloc();
        break;
      }
      case Policy::kEveryRow:
        throw std::bad_alloc();
      default:
        break;
    }
  }
  void fail_commit() override {
    if (policy_ == Policy::kEveryCommit || (policy_ == Policy::kFirstCommit && !commit_failed_)) {
      commit_failed_ = true;
      throw std::bad_alloc();
    }
  }

 private:
  Policy policy_;
  std::thread::id caller_;
  std::mutex mutex_;
  std::set<std::thread::id> failed_;
  bool commit_failed_ = false;
};

TEST(RowSink, ThreadsShortOfMemoryLeaveTheirRowsToTheOthers) {
  using Policy = ShortOfMemory::Policy;
  SweepRequest request;
  request.deck = testing::base_deck();
  request.axes = {axis("SITA=30:90:2"), axis("D=0:6:1")};
  request.columns = {"PD", "RSH"};
  request.jobs = 1;
  ColumnSink whole;
  ASSERT_EQ(run_sweep(request, whole).kind, SweepOutcome::Kind::kDone);

  struct Case {
    Policy policy;
    bool done_alone, done_with_workers;  // on one thread; with workers
  } const cases[] = {
      {Policy::kWorkers, true, true},
      {Policy::kFirstRowOfEachWorker, true, true},
      // A commit that does not fit stops a worker, then fits.
      {Policy::kFirstCommit, false, true},
      // The calling thread itself cannot go on: as on one thread.
      {Policy::kEveryRow, false, false},
      {Policy::kEveryCommit, false, false},
  };
  for (const Case& c : cases) {
    for (const int jobs : {1, 8}) {
      request.jobs = jobs;
      // The threads the pool starts on this machine.
      const bool workers = pool_shape(sweep_size_of(request), jobs).jobs > 1;
      ShortOfMemory sink(c.policy);
      const SweepOutcome outcome = run_sweep(request, sink);
      const auto label = "policy " + std::to_string(static_cast<int>(c.policy)) + ", " +
                         std::to_string(jobs) + " threads";
      if (!(workers ? c.done_with_workers : c.done_alone)) {
        EXPECT_EQ(outcome.kind, SweepOutcome::Kind::kNoResources) << label;
        EXPECT_EQ(outcome.rows, 0) << label;
        continue;
      }
      ASSERT_EQ(outcome.kind, SweepOutcome::Kind::kDone) << label << ": " << outcome.message;
      sink.expect_kept_promises();
      EXPECT_EQ(sink.status_, whole.status_) << label;
      for (std::size_t k = 0; k < whole.values_.size(); ++k) {
        for (std::size_t r = 0; r < whole.values_[k].size(); ++r) {
          EXPECT_TRUE(same(sink.values_[k][r], whole.values_[k][r])) << label << " row " << r;
        }
      }
    }
  }
}

// The text of the CSV writer for a batch with titles: a title that holds a
// comma or a quote is quoted, the inputs and results as the sweep's.
TEST(CsvWriter, BatchRowsWithTitles) {
  BatchRequest request;
  Deck deck = testing::base_deck();
  set_title(deck, "North, \"old\"");
  request.decks.push_back({deck, Constants{}});
  deck.SITA = 20.0f;
  set_title(deck, "South");
  request.decks.push_back({deck, Constants{}});
  request.inputs = {"SITA"};
  request.titles = true;
  request.columns = {"PD"};
  std::string text;
  CsvWriter writer([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  ASSERT_EQ(run_batch(request, writer).kind, SweepOutcome::Kind::kDone);
  // PD of the reference deck is 171.00 kN (170.99965 in single precision).
  EXPECT_EQ(text,
            "title,SITA,status,PD\n"
            "\"North, \"\"old\"\"\",60,ok,170.99965\n"
            "South,20,skew-check-stop,\n");
}

}  // namespace
}  // namespace truv
