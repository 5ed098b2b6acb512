// Parameter sweeps: a deck run for every combination of a few swept
// quantities, one CSV row per run.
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

struct SweepRequest {
  Deck deck;
  Constants constants;
  std::vector<SweepAxis> axes;  // the first varies slowest
  // Report quantities to write, by key ("PD", "A0PY(3)") or a table's name
  // for its nine rows; empty: every reported quantity.
  std::vector<std::string> columns;
  int jobs = 0;  // threads; 0, or more than the processors: one per processor
  std::int64_t max_runs = kDefaultMaxRuns;
  // Run only part `part` (1-based) of `parts` contiguous slices of the grid;
  // the parts' rows in order are the whole sweep.  The header is written by
  // every part unless `header` is false.
  std::int64_t part = 1, parts = 1;
  bool header = true;
  // Checked between runs: set it to stop the sweep early.
  const std::atomic<bool>* cancel = nullptr;
};

// The part of a request a problem is in, for each front end to name in its
// own words (an option, an argument, a JSON field); the messages name the
// quantity, the column or the value only.
enum class SweepField { kNone, kAxes, kColumns, kPart, kMaxRuns };

struct SweepProblem {
  SweepField field = SweepField::kNone;
  std::string message;
};

struct SweepOutcome {
  enum class Kind {
    kDone,         // every row was written
    kBadRequest,   // nothing was run; `message` says why
    kSinkFailed,   // the sink refused a row
    kCancelled,    // stopped through `cancel`
    kNoResources,  // no thread or memory for the sweep
  };
  Kind kind = Kind::kDone;
  SweepField field = SweepField::kNone;  // for kBadRequest
  std::string message;
  std::int64_t rows = 0;  // rows written
};

// The number of runs a request would make (all its parts), or its problem.
std::variant<std::int64_t, SweepProblem> sweep_size(const SweepRequest& request);

// Runs the sweep and hands its CSV text to `sink` in order, from the calling
// thread (the header line first, then blocks of whole rows; numbers in the
// shortest form that reads back as the same float, an empty field for an
// undefined value: not finite, or never computed on a stopped row).  `sink` returns false
// to stop.  `progress`, when given, is called from the calling thread with
// the rows done and the rows in all.
SweepOutcome run_sweep(const SweepRequest& request,
                       const std::function<bool(std::string_view)>& sink,
                       const std::function<void(std::int64_t, std::int64_t)>& progress = {});

}  // namespace truv
