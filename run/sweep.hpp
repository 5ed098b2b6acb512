// Parameter sweeps: the deck run for every combination of a few swept
// quantities, one CSV row per run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "run/cli.hpp"
#include "run/deck.hpp"

namespace truv {

// One swept quantity, NAME=FROM:TO:STEP: the values FROM + i STEP for
// i = 0, 1, ... up to and including TO.  The values are formed exactly in
// decimal (so 0:1:0.1 ends on 1 and has eleven values) and each is rounded
// to single precision as the deck reader rounds the same decimal number.
class SweepAxis {
 public:
  // A count above this is not worked out exactly; no grid that large runs.
  static constexpr std::int64_t kHuge = std::int64_t{1} << 60;

  const std::string& name() const { return name_; }
  // The number of values, at most kHuge.
  std::int64_t count() const { return count_; }
  // Value i, 0 <= i < count().
  float value(std::int64_t i) const;

  // Sets this quantity to `v` in the deck or the constants.
  void apply(float v, Deck& deck, Constants& constants) const;

 private:
  friend std::variant<SweepAxis, std::string> parse_sweep(const std::string& text);

  std::string name_;
  int deck_index_ = -1;  // 0-based deck quantity, or -1 for a constant
  float Constants::*constant_ = nullptr;
  std::int64_t count_ = 0;
  // FROM and STEP as signed integers in units of 10^exponent_: decimal
  // digits, most significant first.
  bool from_negative_ = false, step_negative_ = false;
  std::vector<std::uint32_t> from_, step_;  // base 10^9, least significant first
  long exponent_ = 0;
};

// Parses one --sweep argument; the axis, or a message for the user.
std::variant<SweepAxis, std::string> parse_sweep(const std::string& text);

// Runs the deck for every combination of the --sweep values and writes one
// CSV row per run to `out`, in grid order whatever the number of threads; a
// progress bar on `err` when it is a terminal and the sweep takes a while.
// Returns the exit status: 0, 3 when `out` could not be written, 64 for a
// wrong sweep, column list or grid size (with a message on `err`).
int run_sweep(const Deck& deck, const Options& options, std::FILE* out, std::FILE* err);

}  // namespace truv
