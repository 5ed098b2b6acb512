// truv as a library: the design calculation of a skew reinforced-concrete
// box culvert with wing walls, for other programs.
//
//     #include <truv/truv.hpp>
//
//     const truv::DeckResult read = truv::read_deck_file("culvert.deck");
//     if (const auto* error = std::get_if<truv::DeckError>(&read)) {
//       std::cerr << truv::describe(*error, "culvert.deck") << '\n';
//       return 255;
//     }
//     const truv::Result result = truv::calculate(std::get<truv::Deck>(read));
//     if (result.outcome() == truv::Outcome::kOk) {  // else see reason()
//       float PD = result["PD"];                   // any reported quantity by name
//       std::array<float, 9> a0 = result.table("A0PY");
//       std::string report = truv::report(result);  // the two-page report
//     }
//
// In CMake: find_package(truv) and link the target truv::truv.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <truv/constants.hpp>
#include <truv/deck.hpp>
#include <truv/domain.hpp>
#include <truv/equilibrium.hpp>
#include <truv/status.hpp>
#include <truv/sweep.hpp>

namespace truv {

// The program's version, "1.0.0".
std::string_view version();
// The commit it was built from as git describes it ("a0d02e5", "v1.0.0-3-
// g1cfc619-dirty"); empty when it was not built from a git checkout.
std::string_view build_commit();

// One number read as the deck, --set and --sweep read it: the deck's syntax
// ("5", "-0.25", "1.5E2", "1.5D2"), rounded correctly to single precision.
// The value, or a message saying why `text` is not one ("'abc' is not a
// number", "'1e39' is beyond the single-precision range").
std::variant<float, std::string> read_number(std::string_view text);

// v in the shortest decimal form that reads back as the same float, as
// every machine output writes it; `non_finite` for a NaN or an infinity
// (each output has its own word: "null" in JSON, nothing in CSV).
std::string number_text(float v, std::string_view non_finite);

// One quantity of the catalogue: its name as the report labels it without
// the unit ("LA", "PWAX", "EQIVM"; a pressure-table column is named after
// its table, "A0PY", and "Y" for the heights; the dispersion coefficient
// printed under "ALFA(-)" is "ALF"; a word the report leaves out by its
// name in the calculation, "SY", "LBS1", "PA1_SPRINGS"), its row 1 to 9 in
// a table (0 for a single value), its unit as an SI symbol ("m", "kN/m2",
// "kN m", "deg", "-"), its group (the report section), a one-line meaning
// and the decimals the report prints it with (-1: not in the report).
struct Quantity {
  std::string_view name;
  int row = 0;
  std::string_view unit;
  std::string_view group;
  std::string_view meaning;
  int decimals = -1;
  // "LA", or "A0PY(3)" for a table row.
  std::string key() const;
};

// Every quantity any output writes: the report's in the order the report
// prints them, then the ones only the JSON document and the sweeps carry.
const std::vector<Quantity>& quantities();
// The quantity of a key ("PD", "A0PY(3)", "SY"); nullptr for another key.
const Quantity* find_quantity(std::string_view key);

// The results of one calculation.  Cheap to copy (the results are shared
// and never change).
// A Result is made by calculate() only; copies share the results.
class Result {
 public:
  // kOk, kNonFinite (a quantity is not a finite number; the program then
  // exits with status 1), kOutsideDomain (the figures are all there, but
  // the deck fails a condition of the method: see warnings()), kSkewStop or
  // kRefused (a deck whose wheel-load levels would never end).  Its word,
  // exit status and reason are in kOutcomes.
  Outcome outcome() const;
  // The outcome's word: "ok", "non-finite", "outside-domain",
  // "skew-check-stop", "refused".
  std::string_view status() const;
  // The program's exit status for this result: 0, 1, 7, 2 or 5.
  ExitStatus exit_status() const;
  // Why the outcome is not ok, with the figures that decided it; empty for ok.
  std::string reason() const;

  // A quantity by its key ("PD", "A0PY(3)", "SY"), as the stored single-
  // precision value, NaN when it is undefined (see undefined()); nullopt
  // for an unknown key.
  std::optional<float> find(std::string_view key) const;
  // The same; throws std::out_of_range for an unknown key.
  float operator[](std::string_view key) const;
  // A pressure table ("Y", "A0PY", ..., "B1PY"), rows bottom first; throws
  // std::out_of_range for another name.
  std::array<float, 9> table(std::string_view name) const;
  // The keys of the quantities that are not finite numbers.
  std::vector<std::string> non_finite() const;
  // The keys of the quantities without a value: never computed (after the
  // skew stop or a refusal only the input, the constants and the geometry
  // up to the check hold values) or not finite.  The JSON document writes
  // them as null (or leaves a stopped run's out), the CSV leaves them empty.
  std::vector<std::string> undefined() const;
  // The warning the program writes to standard error for them (empty when
  // every quantity is finite); after the skew stop, why it stopped.
  std::string warning() const;
  // The equilibrium check of the spring system (NaN after a stop).
  EquilibriumCheck equilibrium() const;
  // The conditions of the method that the deck fails, one warning each
  // (empty for a deck inside them); the figures are the same either way.
  const std::vector<DomainWarning>& warnings() const;

  const Deck& deck() const;
  const Constants& constants() const;

  struct State;  // the calculation's words (internal)

 private:
  explicit Result(std::shared_ptr<const State> s) : s_(std::move(s)) {}
  friend Result calculate(const Deck& deck, const Constants& constants,
                          std::string_view reader_note);
  friend const State& state_of(const Result& r);
  std::shared_ptr<const State> s_;
};

// Runs one deck with the given constants.  Pure and re-entrant: no I/O, no
// shared state; safe to call from several threads at once.
Result calculate(const Deck& deck, const Constants& constants = {});
// The same for a deck whose reader left a note on values after the
// seventeenth (read_deck's `warning`): it becomes the result's
// "values-left-over" warning.
Result calculate(const Deck& deck, const Constants& constants, std::string_view reader_note);

// The two-page results report as written to a file (CR LF line ends, the
// page eject CR FF); after the skew stop, the two lines the program writes
// to standard output instead.
std::string report(const Result& result);
// The same rewritten for a terminal, where the first character of each line
// is carriage control.
std::string report_for_terminal(const Result& result);
// The text the program writes to standard error after the skew stop.
std::string_view skew_stop_text();
// The JSON document of `truv --format json`.  Its "run" records the
// program's version and commit, every constant (value used, built-in value,
// whether changed), the date when SOURCE_DATE_EPOCH is set, and the deck's
// source when it is given ("culvert.deck", "standard input").
std::string json(const Result& result);
std::string json(const Result& result, std::string_view deck_source);
// The drawing of `truv --svg`: one self-contained A3 SVG sheet.  Its title
// block names the program's version, the constants where they differ from
// the built-in ones, the date when SOURCE_DATE_EPOCH is set, and the deck's
// source when it is given ("culvert.deck", "standard input").
std::string svg(const Result& result);
std::string svg(const Result& result, std::string_view deck_source);
// The calculation book of `truv --pdf`: one PDF document with a cover that
// names the run (title, version, deck source, constants used and those
// changed, date when SOURCE_DATE_EPOCH is set), the report exactly as
// printed, and the drawing sheet at A3 landscape, pages numbered
// "page n of N".
std::string pdf(const Result& result, std::string_view deck_source = {});

// How many levels the wheel-load kernel of the wing walls has for this deck
// on its wheel line with the most, as the calculation counts them (0 when
// the skew check stops the run, or the count is negative).  The levels grow
// with D (1 - NNW) without bound; the kernel stops once its sums can no
// longer change, but a deck with millions of levels can take a few tenths
// of a second; a few hundred is the usual count.
double wheel_load_levels(const Deck& deck, const Constants& constants = {});


}  // namespace truv
