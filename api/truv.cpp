// The library's public interface over the calculation and its writers.
#include <truv/truv.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/shortest.hpp"
#include "deck/number.hpp"
#include "drawing/pdf.hpp"
#include "drawing/svg.hpp"
#include "geometry/sidpres.hpp"
#include "json/json.hpp"
#include "loads/loads.hpp"
#include "report/quantities.hpp"
#include "report/report.hpp"
#include "report/warning.hpp"
#include "run/equilibrium.hpp"
#include "run/status.hpp"
#include "run/truv.hpp"

#ifndef TRUV_VERSION
#error "TRUV_VERSION must be defined by the build"
#endif
#ifndef TRUV_COMMIT
// The commit is optional and falls back to an empty text, while a missing version stops the
// compile above.
#define TRUV_COMMIT ""
#endif

namespace truv {

// The deck and constants a calculation was made from, beside its words.
struct Result::State : Calculation {
  Deck deck;
  Constants constants;
};

const Result::State& state_of(const Result& r) { return *r.s_; }

namespace {

const Calculation& words(const Result& r) { return state_of(r); }

// The value of q in r: NaN when it is undefined.
float value_of(const ReportQuantity& q, const Calculation& c) {
  // The test comes first, so q.value is not called for a quantity that is undefined in this run.
  return undefined(q, c) ? std::nanf("") : q.value(c);
}

}  // namespace

std::string_view version() { return TRUV_VERSION; }

std::string_view build_commit() { return TRUV_COMMIT; }

std::string number_text(float v, std::string_view non_finite) { return shortest(v, non_finite); }

// Yields the number, or on any status but kOk a message that quotes the text as given. The
// two-argument overload does the reading.
std::variant<float, std::string> read_number(std::string_view text) {
  float value = 0;
  const NumberStatus status = read_number(text, value);
  if (status == NumberStatus::kOk) return value;
  return number_problem("'" + std::string(text) + "'", status);
}

std::string Quantity::key() const {
  // Row 0 marks a quantity outside any table, whose key is the bare name; row 3 of a table X has
  // the key X(3).
  return row == 0 ? std::string(name) : std::string(name) + "(" + std::to_string(row) + ")";
}

const std::vector<Quantity>& quantities() {
  // Built once, on the first call, entry for entry in the order of report_quantities().
  // find_quantity relies on that order, so nothing may be skipped or sorted here.
  static const std::vector<Quantity> list = [] {
    std::vector<Quantity> q;
    for (const ReportQuantity& r : report_quantities()) {
      q.push_back({r.name, r.row, r.unit, group_name(r.group), r.meaning, r.decimals});
    }
    return q;
  }();
  return list;
}

const Quantity* find_quantity(std::string_view key) {
  const ReportQuantity* q = find_report_quantity(key);
  if (q == nullptr) return nullptr;
  // The distance of q from the start of the report's list is its index, and the same index holds
  // in quantities(). This needs q to point into that very list, not to a copy.
  return &quantities()[static_cast<std::size_t>(q - report_quantities().data())];
}

Result calculate(const Deck& deck, const Constants& constants) {
  return calculate(deck, constants, {});
}

Result calculate(const Deck& deck, const Constants& constants, std::string_view reader_note) {
  auto c = std::make_shared<Result::State>();
  // Assigns the Calculation base of the state alone; the deck and constants beside it are filled
  // by the next two lines.
  static_cast<Calculation&>(*c) = calculate_design(deck, constants, reader_note);
  c->deck = deck;
  c->constants = constants;
  return Result(std::move(c));
}

Outcome Result::outcome() const { return result_outcome(*s_); }

std::string_view Result::status() const { return outcome_word(outcome()); }

ExitStatus Result::exit_status() const { return outcome(); }

std::string Result::reason() const { return outcome_reason(*s_); }

// An unknown key gives nullopt, but a known quantity that is undefined in this run gives NaN, so a
// caller can tell the two apart.
std::optional<float> Result::find(std::string_view key) const {
  const ReportQuantity* q = find_report_quantity(key);
  if (q == nullptr) return std::nullopt;
  return value_of(*q, *s_);
}

float Result::operator[](std::string_view key) const {
  const std::optional<float> v = find(key);
  // Thrown for an unknown key only; an undefined quantity comes back as NaN.
  if (!v) throw std::out_of_range("no quantity '" + std::string(key) + "'");
  return *v;
}

std::array<float, 9> Result::table(std::string_view name) const {
  std::array<float, 9> t{};
  int rows = 0;
  for (const ReportQuantity& q : report_quantities()) {
    // Rows count from 1, so row 9 lands at index 8; row 0 is skipped because it belongs to no
    // table.
    if (q.row != 0 && q.name == name) t[static_cast<std::size_t>(q.row - 1)] = value_of(q, *s_), ++rows;
  }
  // An unknown name, or that of a quantity without rows, has counted 0 rows and ends here too.
  if (rows != 9) throw std::out_of_range("no pressure table '" + std::string(name) + "'");
  return t;
}

std::vector<std::string> Result::non_finite() const {
  std::vector<std::string> keys;
  for (const ReportQuantity* q : non_finite_quantities(*s_)) keys.push_back(q->key());
  return keys;
}

std::vector<std::string> Result::undefined() const {
  std::vector<std::string> keys;
  for (const ReportQuantity& q : report_quantities()) {
    // The qualification is needed: inside this member the plain name would find Result::undefined
    // and not the free function.
    if (truv::undefined(q, *s_)) keys.push_back(q.key());
  }
  return keys;
}

std::string Result::warning() const {
  // A stopped run explains its stop and says nothing of non-finite values. The test reads the
  // stored outcome, not outcome(), which goes through result_outcome.
  if (s_->outcome != Outcome::kOk) return stop_reason(*s_);
  return non_finite_warning(*s_);
}

EquilibriumCheck Result::equilibrium() const {
  if (s_->outcome != Outcome::kOk) {
    // Never computed: undefined, as the quantities of a stopped run are.
    const long double nan = std::nanl("");
    EquilibriumCheck c;
    c.residual.fill(nan);
    c.load_scale = nan;
    c.relative_to_loads.fill(nan);
    c.relative_to_row.fill(nan);
    return c;
  }
  return equilibrium_check(s_->system);
}

const std::vector<DomainWarning>& Result::warnings() const { return s_->warnings; }

// These references point into the result's state and must not be used after it is gone.
const Deck& Result::deck() const { return s_->deck; }
const Constants& Result::constants() const { return s_->constants; }

std::string report(const Result& result) {
  // A skew stop still has text of its own for standard output, while a refused deck yields an
  // empty string; only the remaining outcomes reach the report writer.
  if (result.outcome() == Outcome::kSkewStop) return skew_stop_stdout();
  if (result.outcome() == Outcome::kRefused) return {};
  return SS(words(result));
}

std::string report_for_terminal(const Result& result) {
  return for_character_device(report(result));
}

std::string_view skew_stop_text() {
  // Static because the returned view points into it and has to stay valid after the call.
  static const std::string text = skew_stop_stderr();
  return text;
}

namespace {

// The environment is read at each call, so a changed SOURCE_DATE_EPOCH affects the next document.
// getenv gives null when it is unset, and that null is passed on as it is.
RunInfo run_info_of(const Result& result, std::string_view deck_source) {
  RunInfo run =
      make_run_info(version(), deck_source, result.constants(), std::getenv("SOURCE_DATE_EPOCH"));
  run.commit = std::string(build_commit());
  return run;
}

}  // namespace

std::string json(const Result& result) { return json(result, {}); }

std::string json(const Result& result, std::string_view deck_source) {
  const RunInfo run = run_info_of(result, deck_source);
  return json_document(words(result), &run);
}

std::string svg(const Result& result) { return svg(result, {}); }

std::string svg(const Result& result, std::string_view deck_source) {
  return culvert_svg(words(result), run_info_of(result, deck_source));
}

std::string pdf(const Result& result, std::string_view deck_source) {
  // The text goes through report(), so the book of a stopped run receives the skew stop's lines or
  // an empty text.
  return calculation_book(words(result), report(result), run_info_of(result, deck_source));
}

double wheel_load_levels(const Deck& deck, const Constants& constants) {
  // The geometry as the run forms it (the wing-wall length after its
  // default and cap), then the level count of each wheel line as the
  // wheel-load kernel forms it.
  Design d = prepared_design(deck, constants);
  // When this check fails the count is 0 and no wheel line is formed.
  if (!SIDPRES(d)) return 0.0;
  long long most = 0;
  for (const float yw : wheel_line_offsets()) {
    // Keeps the largest count, not the sum: lines of 3, 7 and 5 levels give 7.
    most = std::max(most, wheel_line(d, yw, kWheelLineCW).levels);
  }
  return static_cast<double>(most);
}


}  // namespace truv
