/*
 * Puts into words why a calculation's figures are missing or not to be relied on. Non-finite
 * quantities are gathered into one line with the zero inputs that may explain them, and a stopped
 * run is explained with its deciding figures. outcome_reason picks between these by the result's
 * outcome, and an empty string means there is nothing to report.
 */
#include "report/warning.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "loads/loads.hpp"
#include "core/fields.hpp"
#include "report/quantities.hpp"

namespace truv {

namespace {

// Inputs that make a quotient of the calculation undefined when they are 0.
std::vector<std::string> likely_causes(const Calculation& r) {
  // The tests are independent, so several causes can be listed for one result.
  const Design& d = r.d;
  std::vector<std::string> causes;
  if (d.com9.BETA == 0) {
    causes.push_back("BETA is 0: the side-wall springs carry nothing and the spring system is singular");
  }
  if (d.com9.BETA0 == 0) {
    causes.push_back("BETA0 is 0: the bottom-slab springs carry nothing and the spring system is singular");
  }
  if (d.comb.MN == 0) causes.push_back("MN is 0: the wing-wall heights divide by it");
  if (d.comb.NN == 0) causes.push_back("NN is 0: the slope runs along the walls divide by it");
  if (d.com2.H0 == 0) causes.push_back("the outer height H0 = H + T1 + T2 is 0");
  if (d.comb.GS == 0) causes.push_back("GS is 0: the earth-pressure coefficients divide by it");
  return causes;
}

}  // namespace

std::string non_finite_warning(const Calculation& result) {
  const std::vector<const ReportQuantity*> bad = non_finite_quantities(result);
  if (bad.empty()) return {};

  // A table column is named once, with the rows that are affected (the
  // table itself is listed row by row).
  std::vector<std::pair<std::string_view, std::vector<int>>> columns;
  // Columns keep the order in which their first bad quantity appears. Rows 2 and 5 of one column
  // become a single entry, NAME (rows 2,5).
  for (const ReportQuantity* q : bad) {
    auto it = columns.begin();
    while (it != columns.end() && it->first != q->name) ++it;
    if (it == columns.end()) it = columns.insert(columns.end(), {q->name, {}});
    // Row 0 marks a quantity without a row number; its list stays empty and only the name is
    // printed.
    if (q->row != 0) it->second.push_back(q->row);
  }
  std::string names;
  for (const auto& [name, rows] : columns) {
    if (!names.empty()) names += ", ";
    names += name;
    if (rows.empty()) continue;
    // Nine collected rows are taken as the whole column, so a table of another length would need
    // this number changed.
    if (rows.size() == 9) {
      names += " (all rows)";
      continue;
    }
    names += rows.size() == 1 ? " (row " : " (rows ";
    for (std::size_t i = 0; i < rows.size(); ++i) names += (i ? "," : "") + std::to_string(rows[i]);
    names += ")";
  }
  // The count is of single values, not names: one column with three bad rows counts as 3.
  std::string text = "warning: " + std::to_string(bad.size()) +
                     (bad.size() == 1 ? " reported value is" : " reported values are") +
                     " not a finite number: " + names;
  const std::vector<std::string> causes = likely_causes(result);
  for (const std::string& cause : causes) text += "; " + cause;
  return text;
}

std::string stop_reason(const Calculation& r) {
  if (r.outcome == Outcome::kRefused) {
    // The budget refusal is consulted only when the first check gives no reason.
    const std::string why = wheel_load_refusal(r.d);
    return why.empty() ? wheel_load_budget_refusal(r.d) : why;
  }
  if (r.outcome != Outcome::kSkewStop) return {};
  const auto figure = [](float v) { return figure_text(v); };
  const Design& d = r.d;
  return "the skew angle SITA = " + figure(d.com1.SITA.f()) +
         " deg is too small for the culvert length: the short side wall LB = " +
         figure(d.com3.LB.f()) + " m is shorter than half the length, L/2 = " +
         figure(static_cast<float>(d.com2.L.f() / 2.0)) + " m";
}

std::string outcome_reason(const Calculation& r) {
  const Outcome o = result_outcome(r);
  if (o == Outcome::kOk) return {};
  if (o == Outcome::kNonFinite) {
    std::string text = non_finite_warning(r);
    // This must match the opening words of non_finite_warning, or the prefix stays in the reason.
    constexpr std::string_view kLead = "warning: ";
    if (text.rfind(kLead, 0) == 0) text.erase(0, kLead.size());
    return text;
  }
  if (o == Outcome::kOutsideDomain) {
    // The conditions by name; their reasons are the warnings.
    std::string ids;
    for (const DomainWarning& w : r.warnings) {
      if (w.outside_domain) ids += (ids.empty() ? "" : ", ") + std::string(w.id);
    }
    return "the deck lies outside the method's conditions (" + ids +
           "), so the figures are not those of the culvert given";
  }
  // Outcomes for which stop_reason has no text fall back to the outcome table.
  const std::string why = stop_reason(r);
  return why.empty() ? std::string(outcome_info(o).reason) : why;
}

}  // namespace truv
