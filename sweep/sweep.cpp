// Sweeps and batches: the request checked and turned into a table plan, and
// the rows' decks handed to the worker pool.
#include <truv/sweep.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/quantities.hpp"
#include "sweep/pool.hpp"

namespace truv {

namespace {

// The columns and the slice of the rows a request runs.
struct Plan {
  std::vector<std::size_t> columns;  // indices into report_quantities()
  std::int64_t total = 0;            // rows of the whole table
  std::int64_t first = 0, last = 0;  // the rows of this part: [first, last)
};

// The columns chosen by key, or a message.
std::variant<std::vector<std::size_t>, SweepProblem> plan_columns(
    const std::vector<std::string>& names) {
  const std::vector<ReportQuantity>& all = report_quantities();
  std::vector<std::size_t> columns;
  // By default the quantities the report prints; the others on request.
  if (names.empty()) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (all[k].printed()) columns.push_back(k);
    }
  }
  // Columns come out in the order the names are given, and within one name in the order of
  // report_quantities(). A name given twice puts its columns in twice.
  for (const std::string& name : names) {
    if (name.empty()) return SweepProblem{SweepField::kColumns, "empty column name"};
    std::size_t found = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
      // A table column by its name alone stands for its nine rows.
      if (all[k].key() == name || (all[k].row != 0 && all[k].name == name)) {
        columns.push_back(k);
        ++found;
      }
    }
    if (found == 0) return SweepProblem{SweepField::kColumns, "unknown column '" + name + "'"};
  }
  return columns;
}

// The columns and the part of `total` rows that `options` asks for, or
// what is wrong with them.
std::variant<Plan, SweepProblem> plan_table(const TableOptions& options, std::int64_t total) {
  Plan plan;
  plan.total = total;
  // Checked before the edges are taken, because edge() divides by parts and part - 1 must not be
  // negative when it is cast to unsigned.
  if (options.parts < 1 || options.part < 1 || options.part > options.parts) {
    return SweepProblem{SweepField::kPart, "part " + std::to_string(options.part) + " of " +
                                               std::to_string(options.parts) +
                                               ": needs 1 <= part <= parts"};
  }
  // Part k of n: rows [floor((k-1) R / n), floor(k R / n)).
  auto edge = [&](std::int64_t k) {
    // The product is taken in 128 bits, as total * k may not fit in 64. Ten rows in three parts
    // give the edges 0, 3, 6 and 10, so parts of 3, 3 and 4 rows. One part ends where the next
    // begins, by the same formula, so no row is lost or run twice; with more parts than rows some
    // parts are empty.
    return static_cast<std::int64_t>(static_cast<unsigned __int128>(total) *
                                     static_cast<unsigned __int128>(k) /
                                     static_cast<unsigned __int128>(options.parts));
  };
  plan.first = edge(options.part - 1);
  plan.last = edge(options.part);
  auto columns = plan_columns(options.columns);
  if (auto* problem = std::get_if<SweepProblem>(&columns)) return *problem;
  plan.columns = std::move(std::get<std::vector<std::size_t>>(columns));
  return plan;
}

// The grid's axes checked and its size, refused before anything runs.
std::variant<Plan, SweepProblem> plan_sweep(const SweepRequest& request) {
  using F = SweepField;
  const std::vector<SweepAxis>& axes = request.axes;
  if (axes.empty()) return SweepProblem{F::kAxes, "a sweep needs at least one swept quantity"};
  if (axes.size() > 64) return SweepProblem{F::kAxes, "at most 64 quantities can be swept at once"};
  for (std::size_t a = 0; a < axes.size(); ++a) {
    for (std::size_t b = 0; b < a; ++b) {
      if (axes[a].name() == axes[b].name()) return SweepProblem{F::kAxes, axes[a].name() + " is given twice"};
    }
  }
  std::int64_t runs = 1;
  for (const SweepAxis& axis : axes) {
    // Tested by division before the multiplication, so that runs stays within max_runs. With a
    // limit of 1000, 40 runs so far and an axis of 30, 1000 / 30 is 33 and 40 is more, so the 1200
    // runs are refused.
    if (axis.count() > request.max_runs || runs > request.max_runs / axis.count()) {
      std::string size = "more than " + std::to_string(request.max_runs);
      // The exact size serves only the message. It is multiplied out in long double, and named
      // only below 1e18, where the cast to long long fits; otherwise the message keeps "more than"
      // the limit.
      if (axis.count() < SweepAxis::kHuge) {
        long double total = 1;
        for (const SweepAxis& other : axes) total *= other.count();
        if (total < 1e18L) size = std::to_string(static_cast<long long>(total));
      }
      return SweepProblem{F::kMaxRuns, "the sweep has " + size + " runs; the limit is " +
                                           std::to_string(request.max_runs) + " (raise it to run them)"};
    }
    runs *= axis.count();
  }
  // The limit above is held against the whole grid, so asking for a small part does not get a
  // larger grid past it.
  return plan_table(request, runs);
}

// A deck quantity or a constant, by name.
struct Slot {
  int deck_index = -1;  // 0-based deck quantity, or -1 for a constant
  float Constants::*constant = nullptr;

  // With deck_index -1 the member pointer is followed without a test, so it must be set; find_slot
  // fills in one or the other.
  float read(const Deck& deck, const Constants& constants) const {
    return deck_index >= 0 ? deck_value(deck, deck_index) : constants.*constant;
  }
};

// Deck names are tried first, so a name found in both places means the deck quantity.
std::optional<Slot> find_slot(std::string_view name) {
  for (int i = 0; i < kDeckValues; ++i) {
    if (name == kDeckNames[i]) return Slot{i, nullptr};
  }
  if (const ConstantInfo* c = find_constant(name)) return Slot{-1, c->member};
  return std::nullopt;
}

// Refuses unknown and repeated input names before any row runs; BatchSource counts on this when it
// looks the same names up again.
std::variant<Plan, SweepProblem> plan_batch(const BatchRequest& request) {
  for (std::size_t a = 0; a < request.inputs.size(); ++a) {
    if (!find_slot(request.inputs[a])) {
      return SweepProblem{SweepField::kInputs,
                          "'" + request.inputs[a] + "' is neither a deck quantity nor a constant"};
    }
    for (std::size_t b = 0; b < a; ++b) {
      if (request.inputs[a] == request.inputs[b]) {
        return SweepProblem{SweepField::kInputs, "'" + request.inputs[a] + "' is named twice"};
      }
    }
  }
  return plan_table(request, static_cast<std::int64_t>(request.decks.size()));
}

// Leaves the window unset: RowPool::run sets it for a real run, pool_layout for a caller who only
// asks for the layout.
TableLayout layout_of(const Plan& plan, std::vector<std::string> inputs, bool titles) {
  TableLayout layout;
  layout.inputs = std::move(inputs);
  const std::vector<ReportQuantity>& all = report_quantities();
  for (const std::size_t k : plan.columns) layout.columns.push_back(all[k].key());
  layout.titles = titles;
  layout.rows = plan.last - plan.first;
  layout.first = plan.first;
  layout.total = plan.total;
  return layout;
}

std::vector<std::string> axis_names(const SweepRequest& request) {
  std::vector<std::string> names;
  for (const SweepAxis& axis : request.axes) names.push_back(axis.name());
  return names;
}

// Row i of a grid, the first axis varying slowest.
class GridSource : public RowSource {
 public:
  // Keeps a reference to the request, which has to outlive the source. Row 0 of a part is row
  // `first` of the whole grid.
  GridSource(const SweepRequest& request, std::int64_t first) : request_(request), first_(first) {}

  void prepare(std::int64_t index, Deck& deck, Constants& constants, float* inputs) const override {
    deck = request_.deck;
    constants = request_.constants;
    std::int64_t rest = first_ + index;
    // The row number is read as a number with one digit per axis, the last axis being the lowest
    // digit. With axes of 2 and 3 values, row 4 gives 4 % 3 = 1 for the second axis, then 4 / 3 =
    // 1 and 1 % 2 = 1 for the first.
    for (std::size_t a = request_.axes.size(); a-- > 0;) {
      const SweepAxis& axis = request_.axes[a];
      inputs[a] = axis.value(rest % axis.count());
      rest /= axis.count();
    }
    for (std::size_t a = 0; a < request_.axes.size(); ++a) request_.axes[a].apply(inputs[a], deck, constants);
  }

 private:
  const SweepRequest& request_;
  std::int64_t first_;
};

// Row i of a batch: its own deck.
class BatchSource : public RowSource {
 public:
  BatchSource(const BatchRequest& request, std::int64_t first) : request_(request), first_(first) {
    // plan_batch has already refused names that find_slot does not know, so the result is
    // dereferenced without a test. The slots keep the order of the input columns.
    for (const std::string& name : request.inputs) slots_.push_back(*find_slot(name));
  }

  void prepare(std::int64_t index, Deck& deck, Constants& constants, float* inputs) const override {
    const BatchDeck& row = request_.decks[static_cast<std::size_t>(first_ + index)];
    deck = row.deck;
    constants = row.constants;
    // Read back from the row's own deck and constants, so this has to follow the two assignments
    // above.
    for (std::size_t k = 0; k < slots_.size(); ++k) inputs[k] = slots_[k].read(deck, constants);
  }

 private:
  const BatchRequest& request_;
  std::int64_t first_;
  std::vector<Slot> slots_;
};

SweepOutcome bad_request(const SweepProblem& problem) {
  SweepOutcome outcome;
  outcome.kind = SweepOutcome::Kind::kBadRequest;
  outcome.field = problem.field;
  outcome.message = problem.message;
  return outcome;
}

// The layout a run of `plan` gives its sink, the window included.
TableLayout pool_layout(const Plan& plan, std::vector<std::string> inputs, bool titles, int jobs) {
  TableLayout layout = layout_of(plan, std::move(inputs), titles);
  layout.window = pool_shape(layout.rows, jobs).window();
  return layout;
}

SweepOutcome run_table(const Plan& plan, const RowSource& source, const TableOptions& options,
                       std::vector<std::string> inputs, bool titles, RowSink& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
  // Taken before inputs is moved into the layout below; afterwards its size could not be relied
  // on.
  const std::size_t count = inputs.size();
  RowPool pool(source, plan.columns, count, plan.last - plan.first, options.jobs, options.cancel);
  return pool.run(layout_of(plan, std::move(inputs), titles), sink, progress);
}

}  // namespace

std::variant<std::int64_t, SweepProblem> sweep_size(const SweepRequest& request) {
  auto plan = plan_sweep(request);
  if (auto* problem = std::get_if<SweepProblem>(&plan)) return *problem;
  // The size of the whole grid, whatever part is asked for. A wrong part or column name is still
  // reported, as the full plan is made first.
  return std::get<Plan>(plan).total;
}

std::variant<TableLayout, SweepProblem> table_layout(const SweepRequest& request) {
  auto plan = plan_sweep(request);
  if (auto* problem = std::get_if<SweepProblem>(&plan)) return *problem;
  return pool_layout(std::get<Plan>(plan), axis_names(request), false, request.jobs);
}

std::variant<TableLayout, SweepProblem> table_layout(const BatchRequest& request) {
  auto plan = plan_batch(request);
  if (auto* problem = std::get_if<SweepProblem>(&plan)) return *problem;
  return pool_layout(std::get<Plan>(plan), request.inputs, request.titles, request.jobs);
}

SweepOutcome run_sweep(const SweepRequest& request, RowSink& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
  auto planned = plan_sweep(request);
  if (auto* problem = std::get_if<SweepProblem>(&planned)) return bad_request(*problem);
  const Plan& plan = std::get<Plan>(planned);
  // The GridSource is a temporary that lasts until run_table has returned, which covers the pool
  // that keeps a reference to it.
  return run_table(plan, GridSource(request, plan.first), request, axis_names(request), false, sink,
                   progress);
}

SweepOutcome run_batch(const BatchRequest& request, RowSink& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
  auto planned = plan_batch(request);
  if (auto* problem = std::get_if<SweepProblem>(&planned)) return bad_request(*problem);
  const Plan& plan = std::get<Plan>(planned);
  return run_table(plan, BatchSource(request, plan.first), request, request.inputs, request.titles,
                   sink, progress);
}

SweepOutcome run_sweep(const SweepRequest& request,
                       const std::function<bool(std::string_view)>& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
  CsvWriter writer(sink, request.header);
  return run_sweep(request, writer, progress);
}

}  // namespace truv
