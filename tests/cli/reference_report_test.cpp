// The reference deck through the built program: every figure that the
// hand-checked worked examples give for it appears in the report, the page
// layout holds, and the whole report is guarded byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"

namespace truv {
namespace {

using testing::read_file;
using testing::reference_deck_path;
using testing::run_truv;

std::vector<std::string> split_records(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> fields(const std::string& line, std::size_t first, std::size_t width) {
  std::vector<std::string> out;
  for (std::size_t at = first; at < line.size(); at += width) {
    std::string f = line.substr(at, width);
    f.erase(0, f.find_first_not_of(' '));
    out.push_back(f);
  }
  return out;
}

// Every label row of 10-column fields followed by its value row, as
// label -> printed value; page-2 rows of the pressure table as "A0PY(i)".
std::map<std::string, std::string> printed_figures(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> figures;
  // A label printed twice keeps its first value; the second becomes NAME#2.
  auto put = [&figures](const std::string& name, const std::string& value) {
    if (!figures.emplace(name, value).second) figures[name + "#2"] = value;
  };
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Three fields of 10 and one of 12.
    if (lines[i].find("PHL(kN/M2)") != std::string::npos) {
      const std::vector<std::string> v = fields(lines[i + 1].substr(0, 31), 1, 10);
      std::string phl = lines[i + 1].substr(31);
      phl.erase(0, phl.find_first_not_of(' '));
      put("BETA", v.at(0));
      put("BETA0", v.at(1));
      put("PL", v.at(2));
      put("PHL", phl);
      ++i;
      continue;
    }
    const std::vector<std::string> labels = fields(lines[i], 1, 10);
    const std::vector<std::string> values = fields(lines[i + 1], 1, 10);
    if (labels.empty() || labels.size() != values.size()) continue;
    if (labels[0].find('(') == std::string::npos || labels[0] == "(kN/M2)") continue;
    bool numeric = true;
    for (const std::string& v : values) numeric = numeric && !v.empty() && (std::isdigit(v.back()) != 0);
    if (!numeric) continue;
    for (std::size_t k = 0; k < labels.size(); ++k) {
      put(labels[k].substr(0, labels[k].find('(')), values[k]);
    }
  }
  // Labels over a unit row: PV0A ... and QA0 ...
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i + 1].find("(kN/M2)") == std::string::npos || lines[i].find("POINT") != std::string::npos) continue;
    const std::vector<std::string> labels = fields(lines[i], 1, 10);
    const std::vector<std::string> values = fields(lines[i + 2], 1, 10);
    for (std::size_t k = 0; k < labels.size() && k < values.size(); ++k) figures[labels[k]] = values[k];
  }
  // The horizontal-pressure table and the rows under it.
  const char* columns[] = {"Y", "A0PY", "A01PY", "B0PY", "A11PY", "B11PY", "A1PY", "B1PY"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("      POINT", 0) != 0) continue;
    for (int row = 1; row <= 9; ++row) {
      const std::vector<std::string> v = fields(lines[i + 1 + row], 11, 10);
      for (int c = 0; c < 8; ++c) figures[std::string(columns[c]) + "(" + std::to_string(row) + ")"] = v.at(c);
    }
    const char* depths[] = {"D0A", "D01A", "D0B", "D11A", "D11B", "D1A", "D1B"};
    const char* coefficients[] = {"KEA0", "KEA01", "KEB0", "KEA11", "KEB11", "KEA1", "KEB1"};
    const std::vector<std::string> d = fields(lines[i + 12], 21, 10);
    const std::vector<std::string> k = fields(lines[i + 14], 21, 10);
    for (int c = 0; c < 7; ++c) {
      figures[depths[c]] = d.at(c);
      figures[coefficients[c]] = k.at(c);
    }
  }
  // RSH and EQIV.M stand in fields of 10 and 15.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find("RSH(kN)") == std::string::npos) continue;
    figures["RSH"] = fields(lines[i + 1].substr(0, 11), 1, 10).at(0);
    std::string eq = lines[i + 1].substr(11);
    eq.erase(0, eq.find_first_not_of(' '));
    figures["EQIVM"] = eq;
  }
  return figures;
}

class ReferenceReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto r = run_truv({reference_deck_path()});
    status_ = r.status;
    text_ = r.out;
    lines_ = split_records(r.out);
    figures_ = printed_figures(lines_);
  }
  static int status_;
  static std::string text_;
  static std::vector<std::string> lines_;
  static std::map<std::string, std::string> figures_;
};
int ReferenceReport::status_ = -1;
std::string ReferenceReport::text_;
std::vector<std::string> ReferenceReport::lines_;
std::map<std::string, std::string> ReferenceReport::figures_;

TEST_F(ReferenceReport, EveryWorkedFigureIsPrinted) {
  ASSERT_EQ(status_, 0);
  struct Figure {
    const char* name;
    double value;
    double tolerance;  // the decimals the figure is known to
  };
  constexpr double k4 = 0.00011;  // within one unit of the fourth decimal
  constexpr double k2 = 0.0051;   // forces known to two decimals
  const Figure expected[] = {
      // Input echo and constants.
      {"SITA", 60, 0}, {"WSITA", 60, 0}, {"D", 3, 0}, {"B", 5, 0}, {"H", 3, 0}, {"L", 10, 0},
      {"T1", 0.5, 0}, {"T2", 0.5, 0}, {"T3", 0.5, 0}, {"GS", 19, 0}, {"GC", 24.5, 0},
      {"K0", 0.5, 0}, {"PHAI", 30, 0}, {"NN", 1.5, 0}, {"NNW", 1, 0}, {"MN", 1.5, 0},
      {"LW", 4, 0}, {"BETA", 1, 0}, {"BETA0", 1, 0}, {"PL", 100, 0}, {"PHL", 10, 0}, {"K1", 0, 0},
      {"BETAA", 1, 0}, {"BETAB", 1, 0},
      // Skew geometry.
      {"DA1", 3.0, k4}, {"B0", 6.0, k4}, {"H0", 4.0, k4}, {"NX", 1.7321, k4}, {"NY", 3.0, k4},
      {"LA", 11.7321, k4}, {"LA1", 5.1962, k4}, {"LA2", 6.5359, k4}, {"LB", 8.2679, k4},
      {"LB11", 2.0, k4}, {"LB1", 5.1962, k4}, {"LBB", 3.1962, k4}, {"LB2", 3.0718, k4},
      {"HA1", 7.0, k4}, {"HB11", 5.1547, k4}, {"HB1", 7.0, k4}, {"ALFA", 1.1307, k4},
      {"ALFB", 1.3469, k4},
      // Side-wall resultants (PA1 and PB1 as replaced by the section resultants).
      {"PA1", 255.7253, k4}, {"PA2", 1241.82, k2}, {"PAL", 469.28, k2}, {"PB1", 217.3531, k4},
      {"PB2", 43.88, k2}, {"PB3", 495.21, k2}, {"PB4", 583.64, k2}, {"PD", 171.00, k2},
      {"EA1", 8.7628, k4}, {"EA2", 6.5359 / 2, k4}, {"EPAL", 5.8660, k4}, {"EB1", 7.1040, k4},
      {"EB2", 6.4752, k4}, {"EB3", 4.5493, k4}, {"EB4", 1.5359, k4}, {"ED", 3.0, k4},
      {"GY1A", 1.6190, k4}, {"GY2A", 1.7333, k4}, {"GYAP", 2.0, k4}, {"GY1B", 1.0, k4},
      {"GY2B", 1.4827, k4}, {"GY3B", 1.6730, k4}, {"GY4B", 1.7333, k4}, {"GYD", 5.0, k4},
      // Self-weight.
      {"PVI", 2205.0, k4}, {"EVI", 2.7258, k4}, {"FVI", 5.0833, k4},
      // Displacement, residual force and bottom-slab reactions.
      {"DX", 16.5812, k4}, {"DY", -4.5302, k4}, {"DZ", 89.1879, k4}, {"SI", 3.4498, k4},
      {"SZ", 3.2174, k4}, {"RSH", 275.2787, k4}, {"EQIVM", 30.1379, k4},
      {"QA0", 51.5701, k4}, {"QB0", 81.9821, k4}, {"QA01", 57.9830, k4}, {"QA11", 69.0903, k4},
      {"QB11", 88.3949, k4}, {"QA1", 89.1879, k4}, {"QB1", 108.4925, k4},
      // Distribution tables.
      {"A1PY(1)", 81.6224, k4}, {"A1PY(2)", 74.8174, k4}, {"A1PY(3)", 68.2723, k4},
      {"A1PY(4)", 61.9870, k4}, {"A1PY(5)", 55.9616, k4}, {"A1PY(6)", 50.1961, k4},
      {"A1PY(7)", 44.6904, k4}, {"A1PY(8)", 39.4446, k4}, {"A1PY(9)", 34.4586, k4},
      {"KEA0", 0.4789, k4}, {"KEA01", 0.4271, k4}, {"KEB0", 0.3216, k4}, {"KEA11", 0.4661, k4},
      {"KEB11", 0.8112, k4}, {"KEA1", 0.6730, k4}, {"KEB1", 0.5720, k4},
      {"D0A", 0, 0}, {"D0B", 0, 0}, {"D11A", 3.0, k4}, {"D1A", 3.0, k4}, {"D1B", 3.0, k4},
      {"D01A", 1.1547, k4}, {"D11B", 1.1547, k4}, {"AY11", 0.4641, k4}, {"BY11", 5.5359, k4},
      {"PV0A", 0, 0}, {"PV0B", 0, 0}, {"BETA#2", 1, 0}, {"BETA0#2", 1, 0},
      // By hand: the dispersion coefficient at the last point (cover 3 over
      // B0 6) is 1 + 0.207/2 - 0.0143/4 = 1.099925, so the full-cover points
      // carry 3 x 19 x 1.099925 = 62.6957; at cover 2/sqrt(3) = 1.1547 it is
      // 1.0393076 and the pressure 22.8017.
      {"ALFA#2", 1.0999, k4}, {"PV11A", 62.6957, k4}, {"PV1A", 62.6957, k4},
      {"PV1B", 62.6957, k4}, {"PV01A", 22.8017, k4}, {"PV11B", 22.8017, k4},
      // Heights of the table rows: H0/8 steps.
      {"Y(1)", 0, 0}, {"Y(5)", 2.0, 0}, {"Y(9)", 4.0, 0},
  };
  for (const Figure& f : expected) {
    const auto it = figures_.find(f.name);
    ASSERT_NE(it, figures_.end()) << f.name << " is not in the report";
    EXPECT_NEAR(std::strtod(it->second.c_str(), nullptr), f.value, f.tolerance + 1e-9)
        << f.name << " printed as " << it->second;
  }
}

TEST_F(ReferenceReport, TwoPagesOfCrLfRecordsWithAPageEject) {
  ASSERT_EQ(status_, 0);
  ASSERT_GE(text_.size(), 2u);
  EXPECT_EQ(text_.substr(text_.size() - 2), "\r\n");
  // No bare line feed and no trailing blanks beyond the last field except
  // the title's own 80 characters.
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\n') EXPECT_EQ(text_[i - 1], '\r') << "bare LF at byte " << i;
  }
  int ejects = 0;
  for (const std::string& line : lines_) ejects += line == "\r\f";
  EXPECT_EQ(ejects, 1);
  EXPECT_EQ(lines_.at(1), "**  SKEW CULVERT NO SEKKEI ( TRUV )  **");
  const std::string title = " REFERENCE BOX CULVERT  B=5.0 H=3.0 L=10.0 SKEW 60";
  EXPECT_EQ(lines_.at(3), title + std::string(81 - title.size(), ' '));
  // Page 2 starts right after the eject with the heading, then the title.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i] != "\r\f") continue;
    EXPECT_EQ(lines_.at(i + 1), "**  SKEW CULVERT NO SEKKEI ( TRUV )  **");
    EXPECT_EQ(lines_.at(i + 3), lines_.at(3));
  }
}

// Guards the layout once every figure above has been checked: any change to
// the report shows up here first.
TEST_F(ReferenceReport, MatchesTheCheckedGoldenCopy) {
  ASSERT_EQ(status_, 0);
  const std::string golden = read_file(std::string(TRUV_SOURCE_DIR) + "/tests/golden/reference.report");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(text_, golden);
}

TEST(UndefinedResults, ReportIsWrittenWithAWarningAndStatus1) {
  struct Case {
    const char* name;
    const char* deck;
    const char* cause;
  } const cases[] = {
      {"BETA 0", "5 3 10 .5 .5 .5 3 60 60 1.0 0.0 100 10 1.5 1 1.5 4",
       "BETA is 0: the side-wall springs carry nothing"},
      {"BETA0 0", "5 3 10 .5 .5 .5 3 60 60 0.0 1.0 100 10 1.5 1 1.5 4",
       "BETA0 is 0: the bottom-slab springs carry nothing"},
  };
  for (const Case& c : cases) {
    const auto r = run_truv({}, std::string("'X'\nx\n") + c.deck + "\n");
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.out.find("DOATSU KEISUU"), std::string::npos) << c.name << ": report missing";
    EXPECT_TRUE(r.out.find("NaN") != std::string::npos || r.out.find("Infinity") != std::string::npos)
        << c.name;
    EXPECT_NE(r.err.find("not a finite number"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("DX"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("RSH"), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << c.name << ": " << r.err;
    // The zero coefficient's own warning, then the one of the undefined values.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << c.name << ": " << r.err;
    EXPECT_LT(r.err.find("must be greater than 0"), r.err.find("not a finite number")) << c.name;
  }
}

}  // namespace
}  // namespace truv
