#include "report/quantities.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/report.hpp"

namespace truv {
namespace {

constexpr int kWords = sizeof(Design) / sizeof(Real);

// Every word of the blocks and every held value different: word k holds
// k + 0.25, the held values 1000.25 and up, so each printed value says
// which word it came from.
Calculation distinct_result() {
  Calculation r;
  std::array<float, kWords> words;
  for (int k = 0; k < kWords; ++k) words[k] = static_cast<float>(k + 1) + 0.25f;
  std::memcpy(static_cast<void*>(&r.d), words.data(), sizeof words);
  r.EQIVM = Real(1000.25f);
  r.K1 = Real(1001.25f);
  r.BETA0 = Real(1002.25f);
  r.BETA = Real(1003.25f);
  std::memset(r.title.data(), ' ', r.title.size());
  return r;
}

std::string four_decimals(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
  return buf;
}

// The fixed-point values of the report in the order printed; point numbers
// and labels are no such tokens.
std::vector<std::string> printed_values(const std::string& report) {
  std::vector<std::string> out;
  std::istringstream in(report);
  std::string token;
  while (in >> token) {
    if (token.find('.') == std::string::npos) continue;
    char* end = nullptr;
    std::strtod(token.c_str(), &end);
    if (*end == '\0') out.push_back(token);
  }
  return out;
}

TEST(ReportQuantities, FollowTheReportValueForValue) {
  const Calculation r = distinct_result();
  const std::string report =
      SS(r);

  std::vector<std::string> want;
  for (const ReportQuantity& q : report_quantities()) {
    if (!q.printed()) continue;
    // The second echo of the reaction coefficients, from the blocks.
    if (q.name == "BETAA") {
      want.push_back(four_decimals(r.d.com9.BETA.f()));
      want.push_back(four_decimals(r.d.com9.BETA0.f()));
    }
    want.push_back(four_decimals(q.value(r)));
  }
  EXPECT_EQ(printed_values(report), want);
}

TEST(ReportQuantities, NamesUnitsAndGroups) {
  const auto& table = report_quantities();
  // The 189 values the report prints, then the 14 words only the machine
  // outputs carry.
  EXPECT_EQ(table.size(), 189u + 14u);

  std::set<std::string> keys;
  std::size_t printed = 0;
  for (const ReportQuantity& q : table) {
    EXPECT_TRUE(keys.insert(q.key()).second) << "duplicate " << q.key();
    EXPECT_FALSE(q.unit.empty()) << q.key();
    EXPECT_FALSE(group_name(q.group).empty()) << q.key();
    EXPECT_FALSE(q.meaning.empty()) << q.key();
    EXPECT_EQ(q.meaning.find('\n'), std::string_view::npos) << q.key();
    // The report prints every value with four decimals, before the rest.
    EXPECT_TRUE(q.decimals == 4 || q.decimals == -1) << q.key();
    if (q.printed()) {
      EXPECT_EQ(printed++, static_cast<std::size_t>(&q - table.data())) << q.key();
    }
  }
  EXPECT_EQ(printed, 189u);
  for (const char* name : {"SY", "LBS1", "LBS2", "LBS3", "LBS4", "AP", "APT", "APR", "HAREF",
                           "PA1_SPRINGS", "PB1_SPRINGS", "HW1", "HW2", "PI"}) {
    const ReportQuantity* q = find_report_quantity(name);
    ASSERT_NE(q, nullptr) << name;
    EXPECT_FALSE(q->printed()) << name;
  }
  // Each table column has rows 1 to 9.
  for (const char* column : {"Y", "A0PY", "A01PY", "B0PY", "A11PY", "B11PY", "A1PY", "B1PY"}) {
    for (int row = 1; row <= 9; ++row) {
      EXPECT_EQ(keys.count(std::string(column) + "(" + std::to_string(row) + ")"), 1u)
          << column << row;
    }
    EXPECT_EQ(keys.count(column), 0u) << column;
  }

  auto find = [&](std::string_view name, int row = 0) -> const ReportQuantity* {
    for (const ReportQuantity& q : table) {
      if (q.name == name && q.row == row) return &q;
    }
    return nullptr;
  };
  struct {
    const char* name;
    int row;
    const char* unit;
    const char* group;
  } const spots[] = {
      // Units as SI symbols, as the blocks define them (NX and NY are slope
      // ratios although the report prints them with M).
      {"SITA", 0, "deg", "input"},         {"PHAI", 0, "deg", "constants"},
      {"GS", 0, "kN/m3", "constants"},     {"PHL", 0, "kN/m2", "input"},
      {"NX", 0, "-", "geometry"},          {"MW", 0, "kN m", "wing walls"},
      {"EPAL", 0, "m", "resultants"},      {"PVI", 0, "kN", "vertical loads"},
      {"GYD", 0, "m", "heights"},          {"K1", 0, "-", "coefficients"},
      {"SZ", 0, "-", "displacement"},      {"RSH", 0, "kN", "residual"},
      {"EQIVM", 0, "kN/m", "residual"},    {"Y", 9, "m", "horizontal pressure"},
      {"B1PY", 1, "kN/m2", "horizontal pressure"},
      {"D01A", 0, "m", "cover depth"},     {"KEB1", 0, "-", "equivalent coefficients"},
      {"ALF", 0, "-", "vertical pressure"},
      {"PV01A", 0, "kN/m2", "vertical pressure"},
      {"BY1", 0, "m", "zone widths"},      {"QA01", 0, "kN/m2", "bottom-slab reaction"},
      {"AP", 0, "m2", "geometry"},         {"SY", 0, "-", "displacement"},
      {"PA1_SPRINGS", 0, "kN", "resultants"}, {"HW1", 0, "m", "constants"},
  };
  for (const auto& s : spots) {
    const ReportQuantity* q = find(s.name, s.row);
    ASSERT_NE(q, nullptr) << s.name;
    EXPECT_EQ(q->unit, s.unit) << s.name;
    EXPECT_EQ(group_name(q->group), s.group) << s.name;
  }
  // One of each echo; the shape factor and the dispersion coefficient apart.
  EXPECT_EQ(keys.count("BETA"), 1u);
  EXPECT_EQ(keys.count("BETA0"), 1u);
  EXPECT_EQ(keys.count("ALFA"), 1u);
  EXPECT_EQ(find("ALFA")->group, QuantityGroup::kGeometry);
}

TEST(ReportQuantities, NonFiniteValuesAreListedInReportOrder) {
  Calculation r;
  EXPECT_TRUE(non_finite_quantities(r).empty());

  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r.d.comc.QB1 = Real(-inf);
  r.d.comc.A01PY[2] = Real(nan);
  r.d.com6.PA1 = Real(inf);
  r.EQIVM = Real(nan);
  r.d.com9.ALF = Real(nan);
  r.d.com9.ALFA = Real(1.0e30f);  // large but finite

  std::vector<std::string> keys;
  for (const ReportQuantity* q : non_finite_quantities(r)) keys.push_back(q->key());
  EXPECT_EQ(keys, (std::vector<std::string>{"PA1", "EQIVM", "A01PY(3)", "ALF", "QB1"}));
}

}  // namespace
}  // namespace truv
