#include "check/layout.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <truv/deck.hpp>

#include "report/quantities.hpp"
#include "report/report.hpp"
#include "run/truv.hpp"

namespace truv::check_internal {
namespace {

constexpr std::string_view kHeading = "**  SKEW CULVERT NO SEKKEI ( TRUV )  **";

// The marker of field k: an integer that prints as "NNNN.0000", never equal
// to a point number of the pressure table.
float marker(std::size_t k) { return static_cast<float>(1001 + k); }

void put(Calculation& c, std::size_t offset, float v) {
  std::memcpy(reinterpret_cast<char*>(&c) + offset, &v, sizeof v);
}

std::vector<FieldInfo> all_fields() {
  std::vector<FieldInfo> fields;
  for (const ReportQuantity& q : report_quantities()) {
    if (!q.printed()) continue;  // a word only the machine outputs write
    FieldInfo f{q.key(), std::string(group_name(q.group)), q.row, q.offset, false, ""};
    const bool constant = find_constant(q.name) != nullptr;
    bool deck = false;
    for (const char* name : kDeckNames) deck = deck || q.name == name;
    // The input block and the constants' row; BETA and BETA0 are the
    // caller's values, echoed first.
    if ((q.group == QuantityGroup::kInput || q.group == QuantityGroup::kConstants) &&
        (deck || constant)) {
      f.input = true;
      f.name = std::string(q.name);
    }
    fields.push_back(std::move(f));
  }
  // BETA and BETA0 as stored for the calculation, echoed a second time
  // among the coefficients.
  fields.push_back({"BETA", "coefficients", 0, offsetof(Calculation, d.com9.BETA), false, ""});
  fields.push_back({"BETA0", "coefficients", 0, offsetof(Calculation, d.com9.BETA0), false, ""});
  return fields;
}

Calculation blank_calculation() {
  Calculation c{};
  std::memset(c.title.data(), ' ', c.title.size());
  return c;
}

// Every field set to `value_of(k)`.
template <typename F>
std::string written(const std::vector<FieldInfo>& fields, F value_of) {
  Calculation c = blank_calculation();
  for (std::size_t k = 0; k < fields.size(); ++k) put(c, fields[k].offset, value_of(k));
  return SS(c);
}

Layout build() {
  Layout layout;
  layout.fields = all_fields();
  const std::size_t n = layout.fields.size();
  std::vector<std::string> pages[2];
  if (!split_pages(written(layout.fields, marker), pages)) {
    throw std::logic_error("truv check: the report writer's layout is not the expected one");
  }

  // The markers give each field's line and the column where it ends.
  std::vector<int> page_of(n, -1), line_of(n, -1), end_of(n, -1), order_in_line(n, 0);
  for (int p = 0; p < 2; ++p) {
    for (std::size_t i = 0; i < pages[p].size(); ++i) {
      const std::string& s = pages[p][i];
      TemplateLine t;
      t.text = s;
      t.title = s.size() == 1 + std::tuple_size_v<Title> &&
                s.find_first_not_of(' ') == std::string::npos;
      int count = 0;
      for (std::size_t j = 0; j < s.size();) {
        if (s[j] == ' ') {
          ++j;
          continue;
        }
        const std::size_t e = std::min(s.find(' ', j), s.size());
        const std::string token = s.substr(j, e - j);
        if (token.size() == 9 && token.compare(4, 5, ".0000") == 0 &&
            token.find_first_not_of("0123456789.") == std::string::npos) {
          const long k = std::stol(token.substr(0, 4)) - 1001;
          if (k >= 0 && static_cast<std::size_t>(k) < n) {
            page_of[k] = p;
            line_of[k] = static_cast<int>(i);
            end_of[k] = static_cast<int>(e);
            order_in_line[k] = count++;
            t.slots.push_back({static_cast<int>(k), 0, 0});
          }
        }
        j = e;
      }
      layout.pages[p].push_back(std::move(t));
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (page_of[k] < 0) throw std::logic_error("truv check: a field of the report was not found");
  }

  // Its width from two more writings in which neighbouring fields alternate
  // between asterisks (a value too wide) and "NaN": each field is a run of
  // asterisks in one of them.
  const float wide = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::string> stars[2][2];
  for (int parity = 0; parity < 2; ++parity) {
    split_pages(written(layout.fields,
                        [&](std::size_t k) { return (order_in_line[k] % 2) == parity ? wide : nan; }),
                stars[parity]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& s = stars[order_in_line[k] % 2][page_of[k]][line_of[k]];
    int start = end_of[k];
    while (start > 0 && s[start - 1] == '*') --start;
    for (Slot& slot : layout.pages[page_of[k]][line_of[k]].slots) {
      if (slot.field == static_cast<int>(k)) {
        slot.start = start;
        slot.width = end_of[k] - start;
      }
    }
  }
  return layout;
}

}  // namespace

const Layout& report_layout() {
  static const Layout layout = build();
  return layout;
}

bool split_pages(const std::string& text, std::vector<std::string> (&pages)[2]) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  int page = -1;
  for (const std::string& line : lines) {
    if (line == kHeading) ++page;
    if (page > 1) return false;
    if (page >= 0 && line != "\r\f") pages[page].push_back(line);
  }
  return page == 1;
}

}  // namespace truv::check_internal
