// Parameter sweeps: the values of a swept quantity, the CSV rows against the
// single runs of the same decks, and the errors of the sweep's own options.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "report/quantities.hpp"
#include "cli/options.hpp"
#include "cli/process.hpp"
#include "cli/sweep_command.hpp"
#include <truv/sweep.hpp>
#include "sweep/deck_generator.hpp"

namespace truv {
namespace {

using testing::split;

// What run_sweep wrote, and its status.
struct SweepOutput {
  int status = -1;
  std::string out, err;
};

std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

SweepOutput sweep(const std::vector<std::string>& sweeps, int jobs = 1,
                  const std::string& columns = "", long max_runs = 1000000,
                  const std::vector<std::string>& sets = {}) {
  Options o;
  o.sweeps = sweeps;
  o.jobs = jobs;
  if (!columns.empty()) o.columns = split(columns, ',');
  o.max_runs = max_runs;
  for (const std::string& s : sets) EXPECT_EQ(apply_set(o.constants, s), "");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  SweepOutput r;
  r.status = run_sweep_command(testing::base_deck(), o, out, err);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// The lines of a text whose every line ends in a line feed.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> l = split(s, '\n');
  EXPECT_TRUE(s.empty() || (s.back() == '\n' && l.back().empty()));
  if (!l.empty()) l.pop_back();
  return l;
}

SweepAxis axis(const std::string& text) {
  auto parsed = SweepAxis::parse(text);
  if (const auto* message = std::get_if<std::string>(&parsed)) {
    ADD_FAILURE() << text << ": " << *message;
    return {};
  }
  return std::get<SweepAxis>(parsed);
}

// The float a deck gives for this decimal text.
float deck_float(const char* text) { return std::strtof(text, nullptr); }

TEST(SweepValues, EveryStepUpToAndIncludingTheEnd) {
  struct Case {
    const char* sweep;
    std::vector<const char*> values;  // as decimal texts
  } const cases[] = {
      // The tenth step lands on 1 exactly, though 0.1 is no binary fraction.
      {"D=0:1:0.1", {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
      // 0.3 / 0.1 is 2.9999999999999996 in double precision: still four values.
      {"D=0:0.3:0.1", {"0", "0.1", "0.2", "0.3"}},
      // An end that is not reached.
      {"D=0:1:0.3", {"0", "0.3", "0.6", "0.9"}},
      {"SITA=60:30:-10", {"60", "50", "40", "30"}},
      {"LW=-1:1:0.5", {"-1", "-0.5", "0", "0.5", "1"}},
      {"D=5:5:2", {"5"}},
      {"PHAI=25:35:2.5", {"25", "27.5", "30", "32.5", "35"}},
      {"NN=1.5e-3:3D-3:5E-4", {"0.0015", "0.002", "0.0025", "0.003"}},
      // Decimal values halfway between two floats round to the even one,
      // as a deck holding them would.
      {"L=16777216:16777218:0.5",
       {"16777216", "16777216.5", "16777217", "16777217.5", "16777218"}},
      // More digits than 64 bits hold.
      {"LW=123456789012345678901234:123456789012345678901236:1",
       {"123456789012345678901234", "123456789012345678901235", "123456789012345678901236"}},
      {"LW=-98765432109876543210.5:-98765432109876543209:0.75",
       {"-98765432109876543210.5", "-98765432109876543209.75", "-98765432109876543209"}},
  };
  for (const Case& c : cases) {
    const SweepAxis a = axis(c.sweep);
    ASSERT_EQ(a.count(), static_cast<std::int64_t>(c.values.size())) << c.sweep;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const float want = deck_float(c.values[i]);
      const float got = a.value(static_cast<std::int64_t>(i));
      EXPECT_EQ(got, want) << c.sweep << " value " << i;
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << c.sweep << " value " << i;
    }
  }
}

TEST(SweepValues, LongSweepsAreCountedExactly) {
  EXPECT_EQ(axis("D=0:100000:0.001").count(), 100000001);
  EXPECT_EQ(axis("D=0:99999.999:0.001").count(), 100000000);
  const SweepAxis a = axis("D=0:100000:0.001");
  EXPECT_EQ(a.value(12345678), deck_float("12345.678"));
  EXPECT_EQ(a.value(100000000), 100000.0f);
  // Far too many to count one by one, still refused by size.
  EXPECT_EQ(axis("D=0:1:1e-300").count(), SweepAxis::kHuge);
  // Steps below any float still count exactly; the values are 0.
  EXPECT_EQ(axis("D=0:3e-400:1e-400").count(), 4);
  EXPECT_EQ(axis("D=0:3e-400:1e-400").value(3), 0.0f);
}

TEST(SweepOptions, WrongSweepsAreUsageErrors) {
  struct Case {
    std::vector<std::string> sweeps;
    const char* message;
  } const cases[] = {
      {{"D"}, "NAME=FROM:TO:STEP"},
      {{"D=0:1"}, "NAME=FROM:TO:STEP"},
      {{"D=0:1:0.1:2"}, "NAME=FROM:TO:STEP"},
      {{"DEPTH=0:1:0.1"}, "unknown quantity 'DEPTH'"},
      {{"d=0:1:0.1"}, "unknown quantity 'd'"},
      {{"D=zero:1:0.1"}, "FROM 'zero' is not a number"},
      {{"D=0:1:"}, "STEP '' is not a number"},
      {{"D=0:1e39:1"}, "TO '1e39' is beyond the single-precision range"},
      {{"D=0:1:0"}, "the step is 0"},
      {{"D=0:1:-0.1"}, "never gets from 0 to 1"},
      {{"SITA=60:30:10"}, "never gets from 60 to 30"},
      {{"D=0:1:0.5", "D=2:3:1"}, "D is given twice"},
  };
  for (const Case& c : cases) {
    const SweepOutput r = sweep(c.sweeps);
    EXPECT_EQ(r.status, 64) << c.sweeps[0];
    EXPECT_EQ(r.out, "") << c.sweeps[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.sweeps[0] << ": " << r.err;
  }
}

TEST(SweepOptions, UnknownOrEmptyColumnIsAUsageError) {
  for (const char* columns : {"LA,NOPE", "LA,,PWAX", "A0PY(10)"}) {
    const SweepOutput r = sweep({"D=0:1:1"}, 1, columns);
    EXPECT_EQ(r.status, 64) << columns;
    EXPECT_EQ(r.out, "") << columns;
    EXPECT_NE(r.err.find("--columns"), std::string::npos) << columns;
  }
}

TEST(SweepOptions, GridLargerThanTheRunLimitIsRefusedBeforeRunning) {
  // 11 x 3 = 33 runs.
  const std::vector<std::string> grid = {"D=0:1:0.1", "SITA=40:60:10"};
  const SweepOutput refused = sweep(grid, 1, "LA", 32);
  EXPECT_EQ(refused.status, 64);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("33 runs"), std::string::npos) << refused.err;
  // The command line names its option; the limit is the one given.
  EXPECT_NE(refused.err.find("truv: --max-runs: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("limit is 32"), std::string::npos) << refused.err;

  const SweepOutput runs = sweep(grid, 1, "LA", 33);
  EXPECT_EQ(runs.status, 0) << runs.err;
  EXPECT_EQ(lines(runs.out).size(), 1u + 33u);

  const SweepOutput huge = sweep({"D=0:1:1e-300"});
  EXPECT_EQ(huge.status, 64);
  EXPECT_EQ(huge.out, "");
}

// The same deck run on its own.
Calculation single_run(const std::vector<std::string>& names, const std::vector<float>& values,
                  const Constants& base) {
  testing::DeckCase c{testing::base_deck(), base};
  for (std::size_t k = 0; k < names.size(); ++k) testing::set_value(c, names[k], values[k]);
  return calculate_design(c.deck, c.constants);
}

// An empty field is an undefined value.
float parse_float(const std::string& text) {
  if (text.empty()) return std::nanf("");
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "'" << text << "'";
  return v;
}

bool same_bits(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Skew angles on both sides of the stop, springs missing (undefined results)
// or not, and two friction angles: every row against its single run, field
// by field, on one thread and on eight.
TEST(SweepRows, EachRowIsTheSingleRunOfItsDeck) {
  const std::vector<std::string> grid = {"SITA=29:31:1", "BETA=0:1:0.5", "PHAI=30:35:5"};
  Constants constants;
  const SweepOutput one = sweep(grid, 1, "", 1000000, {"GS=18"});
  const SweepOutput eight = sweep(grid, 8, "", 1000000, {"GS=18"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(eight.status, 0) << eight.err;
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(one.err, "");
  constants.GS = 18.0f;

  const std::vector<std::string> rows = lines(one.out);
  ASSERT_EQ(rows.size(), 1u + 3 * 3 * 2);
  const std::vector<ReportQuantity>& quantities = report_quantities();
  std::vector<std::string> header = {"SITA", "BETA", "PHAI", "status"};
  // By default the columns the report prints.
  std::vector<const ReportQuantity*> printed;
  for (const ReportQuantity& q : quantities) {
    if (q.printed()) printed.push_back(&q), header.push_back(q.key());
  }
  ASSERT_EQ(split(rows[0], ','), header);

  int stops = 0, undefined = 0, ok = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = split(rows[r], ',');
    ASSERT_EQ(f.size(), header.size()) << rows[r];
    // The first sweep varies slowest.
    const std::size_t i = r - 1;
    EXPECT_EQ(parse_float(f[0]), 29.0f + static_cast<float>(i / 6)) << rows[r];
    EXPECT_EQ(parse_float(f[1]), 0.5f * static_cast<float>(i / 2 % 3)) << rows[r];
    EXPECT_EQ(parse_float(f[2]), 30.0f + 5.0f * static_cast<float>(i % 2)) << rows[r];

    const Calculation single =
        single_run({"SITA", "BETA", "PHAI"}, {parse_float(f[0]), parse_float(f[1]), parse_float(f[2])},
                   constants);
    if (single.outcome == Outcome::kSkewStop) {
      ++stops;
      EXPECT_EQ(f[3], "skew-check-stop");
      for (std::size_t k = 4; k < f.size(); ++k) EXPECT_EQ(f[k], "") << header[k];
      continue;
    }
    const bool finite = non_finite_quantities(single).empty();
    (finite ? ok : undefined) += 1;
    EXPECT_EQ(f[3], finite ? "ok" : "non-finite") << rows[r];
    for (std::size_t k = 0; k < printed.size(); ++k) {
      const float want = printed[k]->value(single);
      // Undefined values are empty, never "nan" or "inf".
      EXPECT_EQ(f[4 + k].empty(), !std::isfinite(want)) << header[4 + k] << ": " << f[4 + k];
      EXPECT_TRUE(f[4 + k].empty() || same_bits(parse_float(f[4 + k]), want))
          << rows[r].substr(0, 20) << " " << header[4 + k] << ": " << f[4 + k] << " vs " << want;
    }
  }
  // The grid reaches all three kinds of row.
  EXPECT_EQ(stops, 12);
  EXPECT_GT(undefined, 0);
  EXPECT_GT(ok, 0);
}

TEST(SweepRows, ChosenColumnsInTheirOrder) {
  const SweepOutput r = sweep({"D=2:3:1"}, 2, "EQIVM,LA,B1PY,A0PY(3)");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            "D,status,EQIVM,LA,B1PY(1),B1PY(2),B1PY(3),B1PY(4),B1PY(5),B1PY(6),B1PY(7),B1PY(8),"
            "B1PY(9),A0PY(3)");
  const Calculation single = single_run({"D"}, {3.0f}, Constants{});
  const std::vector<std::string> f = split(rows[2], ',');
  ASSERT_EQ(f.size(), 14u);
  EXPECT_EQ(f[0], "3");
  EXPECT_TRUE(same_bits(parse_float(f[2]), single.EQIVM.f()));
  EXPECT_TRUE(same_bits(parse_float(f[3]), single.d.com3.LA.f()));
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(same_bits(parse_float(f[4 + k]), single.d.comc.B1PY[k].f()));
  EXPECT_TRUE(same_bits(parse_float(f[13]), single.d.comc.A0PY[2].f()));
}

TEST(SweepRows, FailedWriteGivesStatus3) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  Options o;
  o.sweeps = {"D=0:10:0.01"};
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(run_sweep_command(testing::base_deck(), o, full, err), 3);
  std::fclose(full);
  EXPECT_NE(slurp(err).find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace truv
