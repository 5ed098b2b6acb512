// The library's public interface over the calculation and its writers.
#include <truv/truv.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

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
#define TRUV_COMMIT ""
#endif

namespace truv {

// The deck and constants a calculation was made from, beside its words.
struct Calculated : Calculation {
  Deck deck;
  Constants constants;
};

namespace {

const Calculated& calculated_of(const Result& r) { return static_cast<const Calculated&>(r.calculation()); }

const ReportQuantity* find_quantity(std::string_view key) {
  for (const ReportQuantity& q : report_quantities()) {
    if (q.row == 0 ? q.name == key : q.key() == key) return &q;
  }
  return nullptr;
}

}  // namespace

std::string_view version() { return TRUV_VERSION; }

std::string_view build_commit() { return TRUV_COMMIT; }

std::variant<float, std::string> read_number(std::string_view text) {
  float value = 0;
  switch (read_number(text, value)) {
    case NumberStatus::kOk:
      return value;
    case NumberStatus::kNotNumber:
      return "'" + std::string(text) + "' is not a number";
    case NumberStatus::kOutOfRange:
      return "'" + std::string(text) + "' is beyond the single-precision range";
  }
  return "'" + std::string(text) + "' is not a number";
}

std::string Quantity::key() const {
  return row == 0 ? std::string(name) : std::string(name) + "(" + std::to_string(row) + ")";
}

const std::vector<Quantity>& quantities() {
  static const std::vector<Quantity> list = [] {
    std::vector<Quantity> q;
    for (const ReportQuantity& r : report_quantities()) {
      q.push_back({r.name, r.row, r.unit, group_name(r.group)});
    }
    return q;
  }();
  return list;
}

Result calculate(const Deck& deck, const Constants& constants) {
  return calculate(deck, constants, {});
}

Result calculate(const Deck& deck, const Constants& constants, std::string_view reader_note) {
  auto c = std::make_shared<Calculated>();
  static_cast<Calculation&>(*c) = calculate_design(deck, constants, reader_note);
  c->deck = deck;
  c->constants = constants;
  Result r;
  r.c_ = std::move(c);
  return r;
}

Outcome Result::outcome() const { return c_->outcome; }

std::string_view Result::status() const { return result_status(*c_); }

ExitStatus Result::exit_status() const {
  if (c_->outcome == Outcome::kSkewStop) return ExitStatus::kSkewStop;
  if (c_->outcome == Outcome::kRefused) return ExitStatus::kRefused;
  return non_finite_quantities(*c_).empty() ? ExitStatus::kOk : ExitStatus::kNonFinite;
}

std::optional<float> Result::find(std::string_view key) const {
  const ReportQuantity* q = find_quantity(key);
  if (q == nullptr) return std::nullopt;
  return q->value(*c_);
}

float Result::operator[](std::string_view key) const {
  const std::optional<float> v = find(key);
  if (!v) throw std::out_of_range("truv: no reported quantity '" + std::string(key) + "'");
  return *v;
}

std::array<float, 9> Result::table(std::string_view name) const {
  std::array<float, 9> t{};
  int rows = 0;
  for (const ReportQuantity& q : report_quantities()) {
    if (q.row != 0 && q.name == name) t[static_cast<std::size_t>(q.row - 1)] = q.value(*c_), ++rows;
  }
  if (rows != 9) throw std::out_of_range("truv: no pressure table '" + std::string(name) + "'");
  return t;
}

std::vector<std::string> Result::non_finite() const {
  std::vector<std::string> keys;
  for (const ReportQuantity* q : non_finite_quantities(*c_)) keys.push_back(q->key());
  return keys;
}

std::string Result::warning() const {
  if (c_->outcome != Outcome::kOk) return stop_reason(*c_);
  return non_finite_warning(*c_);
}

EquilibriumCheck Result::equilibrium() const {
  if (c_->outcome != Outcome::kOk) return {};
  return equilibrium_check(c_->system);
}

const std::vector<DomainWarning>& Result::warnings() const { return c_->warnings; }

const Deck& Result::deck() const { return calculated_of(*this).deck; }
const Constants& Result::constants() const { return calculated_of(*this).constants; }

std::string report(const Result& result) {
  if (result.outcome() == Outcome::kSkewStop) return skew_stop_stdout();
  if (result.outcome() == Outcome::kRefused) return {};
  return SS(result.calculation());
}

std::string report_for_terminal(const Result& result) {
  return for_character_device(report(result));
}

std::string_view skew_stop_text() {
  static const std::string text = skew_stop_stderr();
  return text;
}

namespace {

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
  return json_document(result.calculation(), &run);
}

std::string svg(const Result& result) { return svg(result, {}); }

std::string svg(const Result& result, std::string_view deck_source) {
  return culvert_svg(result.calculation(), run_info_of(result, deck_source));
}

std::string pdf(const Result& result, std::string_view deck_source) {
  return calculation_book(result.calculation(), report(result), run_info_of(result, deck_source));
}

double wheel_load_levels(const Deck& deck, const Constants& constants) {
  // The geometry as the run forms it (the wing-wall length after its
  // default and cap), then the level count of each wheel line as the
  // wheel-load kernel forms it.
  Design d = prepared_design(deck, constants);
  if (!SIDPRES(d)) return 0.0;
  long long most = 0;
  for (const float yw : wheel_line_offsets()) {
    most = std::max(most, wheel_line(d, yw, kWheelLineCW).levels);
  }
  return static_cast<double>(most);
}


}  // namespace truv
