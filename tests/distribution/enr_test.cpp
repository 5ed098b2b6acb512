#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "distribution/distribution.hpp"
#include "run/truv.hpp"
#include "support.hpp"

namespace truv {
namespace {

using testing::after_geometry;
using testing::reference_deck;

constexpr double kQuoted = 0.00006;     // four quoted decimals and the float store
constexpr double kReference = 0.00015;  // one unit of the fourth decimal

// The skew angle as the driver forms it from degrees.
float SkewRadians(float degrees) { return static_cast<float>(degrees / 180.0L * 3.14159f); }

// Walls of 12 and 8 m, B0 6 m, slope 1 in 2 along the axis, tan(skew) 1.5,
// LB11 3 m, so that A11 lies 7 m from the outer end of side A.  A box 4 m
// high at rest, so that only the depths matter.
Design CoverCase(float cover) {
  Design d{};
  // Every word the stage owns starts out wrong.
  COMC& c = d.comc;
  for (COMC::Table* t : {&c.Y, &c.DDY, &c.Z, &c.BE, &c.PPY, &c.P0, &c.PY, &c.A0PY, &c.A11PY,
                         &c.A1PY, &c.A01PY, &c.B0PY, &c.B11PY, &c.B1PY}) {
    t->fill(Real(777.0f));
  }
  for (Real* w : {&c.D0A, &c.D0B, &c.D11A, &c.D11B, &c.D1A, &c.D1B, &c.D01A, &c.PV0A, &c.PV0B,
                  &c.PV11A, &c.PV11B, &c.PV1A, &c.PV1B, &c.PV01A, &c.AY11, &c.BY11, &c.AY1,
                  &c.BY1, &c.KEA0, &c.KEA01, &c.KEB0, &c.KEA11, &c.KEB11, &c.KEA1, &c.KEB1}) {
    *w = 777.0;
  }
  d.com3.LA = 12.0f;
  d.com3.LB = 8.0f;
  d.com2.B0 = 6.0f;
  d.com1.NX = 2.0f;
  d.com1.SITAR = static_cast<float>(std::atan(1.5L));
  d.com3.LB11 = 3.0f;
  d.comb.GS = 19.0f;
  d.comb.K0 = 0.5f;
  d.com2.D = cover;
  d.com3.LA1 = std::min(cover * 2.0f, 12.0f);
  d.com2.H0 = 4.0f;
  d.com4.HAREF = 4.0f + cover;
  d.com9.ALFA = d.com9.ALFB = 1.0f;
  d.com9.BETAA = d.com9.BETAB = 1.0f;
  return d;
}

TEST(DistributionTables, CoverDepthsZoneWidthsAndVerticalPressures) {
  struct Case {
    float cover;
    double d01a, d11a, d11b, d1a, d1b;
    double pv01a, pv11a, pv11b, pv1a, pv1b;
    double ay11, by11, ay1, by1;
    double alf;
  } const cases[] = {
      // Full cover reached before A01: every inner point has the full cover.
      {1.0f, 1.0, 1.0, 1.0, 1.0, 1.0, 19.6480, 19.6480, 19.6480, 19.6480, 19.6480,
       6.0, 0.0, 6.0, 0.0, 1.0341},
      // Between A01 and A11.
      {3.0f, 1.5, 3.0, 1.5, 3.0, 3.0, 29.9494, 62.6957, 29.9494, 62.6957, 62.6957,
       1.5, 4.5, 6.0, 0.0, 1.0999},
      // Between A11 and the inner end of side A.
      {5.0f, 1.5, 3.5, 1.5, 5.0, 4.0, 29.9494, 74.2063, 29.9494, 110.4441, 86.0050,
       0.0, 6.0, 3.0, 3.0, 1.1316},
      // The cover never reaches D along side A.
      {8.0f, 1.5, 3.5, 1.5, 6.0, 4.0, 29.9494, 74.2063, 29.9494, 135.9678, 86.0050,
       0.0, 6.0, 0.0, 6.0, 1.1316},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("D = " + std::to_string(k.cover));
    Design d = CoverCase(k.cover);
    ENR(d);
    const COMC& c = d.comc;
    EXPECT_EQ(c.D0A, 0.0f);
    EXPECT_EQ(c.D0B, 0.0f);
    EXPECT_EQ(c.PV0A, 0.0f);
    EXPECT_EQ(c.PV0B, 0.0f);
    EXPECT_NEAR(c.D01A, k.d01a, kQuoted);
    EXPECT_NEAR(c.D11A, k.d11a, kQuoted);
    EXPECT_NEAR(c.D11B, k.d11b, kQuoted);
    EXPECT_NEAR(c.D1A, k.d1a, kQuoted);
    EXPECT_NEAR(c.D1B, k.d1b, kQuoted);
    EXPECT_NEAR(c.PV01A, k.pv01a, kQuoted);
    EXPECT_NEAR(c.PV11A, k.pv11a, kQuoted);
    EXPECT_NEAR(c.PV11B, k.pv11b, kQuoted);
    EXPECT_NEAR(c.PV1A, k.pv1a, kQuoted);
    EXPECT_NEAR(c.PV1B, k.pv1b, kQuoted);
    EXPECT_NEAR(c.AY11, k.ay11, kQuoted);
    EXPECT_NEAR(c.BY11, k.by11, kQuoted);
    EXPECT_NEAR(c.AY1, k.ay1, kQuoted);
    EXPECT_NEAR(c.BY1, k.by1, kQuoted);
    // Left by the last dispersion evaluation, that of B1.
    EXPECT_NEAR(d.com9.ALF, k.alf, kQuoted);
  }
}

TEST(DistributionTables, A11DistanceIsRoundedOnceSoItMeetsTheInnerEnd) {
  // Cover below D along the whole of side A and LB11 = LB: A11 is A1.
  Design d = CoverCase(8.0f);
  d.com3.LA = 12.3f;
  d.com3.LA1 = 12.3f;
  d.com3.LB = 2.1f;
  d.com3.LB11 = 2.1f;
  // Two single-precision steps would put A11 just beyond the inner end.
  const float two_steps = (12.3f - 2.1f) + 2.1f;
  ASSERT_GT(two_steps, 12.3f);
  ENR(d);
  EXPECT_EQ(d.comc.D11A, d.comc.D1A);
  EXPECT_NEAR(d.comc.D11A, 6.15, 1e-6);
  EXPECT_NEAR(d.comc.D11B, 1.05, 1e-6);
  EXPECT_EQ(d.comc.AY11, 0.0f);
  EXPECT_EQ(d.comc.BY11, 6.0f);
}

struct Point {
  const char* name;
  const COMC::Table* table;
  Real depth;
  Real coefficient;
};

std::vector<Point> UnclippedPoints(const COMC& c) {
  return {{"A0", &c.A0PY, c.D0A, c.KEA0},     {"A01", &c.A01PY, c.D01A, c.KEA01},
          {"A11", &c.A11PY, c.D11A, c.KEA11}, {"A1", &c.A1PY, c.D1A, c.KEA1},
          {"B11", &c.B11PY, c.D11B, c.KEB11}, {"B1", &c.B1PY, c.D1B, c.KEB1}};
}

TEST(DistributionTables, BoxAtRestGivesAtRestTablesAndNineEighthsK0) {
  Design d = after_geometry(reference_deck());
  d.com9.BETAA = d.com9.BETAB = 1.0f;
  d.comb.PHL = 0.0f;  // DY, SI and SZ are still 0
  ENR(d);
  const double h0 = d.com2.H0;
  for (const Point& p : UnclippedPoints(d.comc)) {
    SCOPED_TRACE(p.name);
    for (int k = 0; k < 9; ++k) {
      const double z = p.depth + h0 - h0 / 8.0 * k;
      EXPECT_NEAR((*p.table)[k], z * 0.5 * 19.0, 2e-5) << "row " << k + 1;
    }
    EXPECT_NEAR(p.coefficient, 0.5625, 1e-6);
  }
  // The resultants at the inner ends, cover 3: (H0/8) times the nine rows,
  // 0.5 (9 7 - 0.5 (0 + 1 + ... + 8)) 9.5 = 213.75.
  EXPECT_NEAR(d.com6.PA1, 213.75, 1e-4);
  EXPECT_NEAR(d.com6.PB1, 213.75, 1e-4);
}

TEST(DistributionTables, OuterEndOfSideBIsResolvedAndClipped) {
  // Side B at its outer end (cover 0, x = LB = 8, b = 1, HAREF 4):
  // PY = Z (9.5 + DY / 4) with Z = 4 - 0.5 (i - 1).
  struct Case {
    float degrees;
    float dy;
  } const cases[] = {
      {30.0f, 0.0f},    // sin < cos: compression resolves negative, dropped
      {45.0f, 0.0f},    // with PI 3.14159 the factor is still just negative
      {30.0f, -100.0f}, // tension resolves positive and is kept
      {60.0f, 0.0f},    // compression kept, scaled by 0.3660
      {60.0f, -100.0f}, // tension dropped
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.degrees) + " degrees, DY " + std::to_string(k.dy));
    Design d = CoverCase(0.0f);
    d.com1.SITAR = SkewRadians(k.degrees);
    d.com0.DY = k.dy;
    ENR(d);
    const double t = d.com1.SITAR;
    const double factor = std::sin(t) - std::cos(t);
    double sum = 0.0;
    for (int i = 1; i <= 9; ++i) {
      const double z = 4.0 - 0.5 * (i - 1);
      const double row = std::max(0.0, factor * z * (9.5 + k.dy / 4.0));
      EXPECT_NEAR(d.comc.B0PY[i - 1], row, 2e-5) << "row " << i;
      EXPECT_GE(d.comc.B0PY[i - 1], 0.0f) << "row " << i;
      sum += row;
    }
    EXPECT_NEAR(d.comc.KEB0, 2.0 * 0.5 * sum / (4.0 * 4.0 * 19.0), 1e-6);
  }
}

TEST(DistributionTables, ReferenceGeometryWithItsDisplacementSetByHand) {
  // The displacement terms of the reference deck carry four decimals only,
  // so the figures agree loosely.
  Design d = after_geometry(reference_deck());
  d.com9.BETAA = d.com9.BETAB = 1.0f;
  d.com0.DY = -4.5302f;
  d.com0.SI = 3.4498f;
  d.com0.SZ = 3.2174f;
  ENR(d);
  const COMC& c = d.comc;
  const double a1py[9] = {81.6224, 74.8174, 68.2723, 61.9870, 55.9616,
                          50.1961, 44.6904, 39.4446, 34.4586};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(c.A1PY[k], a1py[k], 1e-3) << "row " << k + 1;
  EXPECT_NEAR(c.KEA0, 0.4789, 1e-3);
  EXPECT_NEAR(c.KEA01, 0.4271, 1e-3);
  EXPECT_NEAR(c.KEB0, 0.3216, 1e-3);
  EXPECT_NEAR(c.KEA11, 0.4661, 1e-3);
  EXPECT_NEAR(c.KEB11, 0.8112, 1e-3);
  EXPECT_NEAR(c.KEA1, 0.6730, 1e-3);
  EXPECT_NEAR(c.KEB1, 0.5720, 1e-3);
  EXPECT_NEAR(d.com6.PA1, 255.7253, 3e-3);
  EXPECT_NEAR(d.com6.PB1, 217.3531, 3e-3);
}

TEST(DistributionTables, ReferenceRun) {
  const Calculation r = calculate_design(reference_deck());
  ASSERT_EQ(r.outcome, Outcome::kOk);
  const Design& d = r.d;
  const COMC& c = d.comc;
  const double a1py[9] = {81.6224, 74.8174, 68.2723, 61.9870, 55.9616,
                          50.1961, 44.6904, 39.4446, 34.4586};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(c.A1PY[k], a1py[k], kReference) << "row " << k + 1;
  struct Figure {
    const char* name;
    Real value;
    double expected;
  } const figures[] = {
      {"KEA0", c.KEA0, 0.4789},   {"KEA01", c.KEA01, 0.4271}, {"KEB0", c.KEB0, 0.3216},
      {"KEA11", c.KEA11, 0.4661}, {"KEB11", c.KEB11, 0.8112}, {"KEA1", c.KEA1, 0.6730},
      {"KEB1", c.KEB1, 0.5720},   {"PA1", d.com6.PA1, 255.7253}, {"PB1", d.com6.PB1, 217.3531},
      {"D11A", c.D11A, 3.0},      {"D1A", c.D1A, 3.0},        {"D1B", c.D1B, 3.0},
      {"D01A", c.D01A, 1.1547},   {"D11B", c.D11B, 1.1547},   {"AY11", c.AY11, 0.4641},
      {"BY11", c.BY11, 5.5359},
      // alpha(3) for B0 = 6: 1 + 0.207 / 2 - 0.0143 / 4.
      {"ALF", d.com9.ALF, 1.0999},
  };
  for (const Figure& f : figures) EXPECT_NEAR(f.value, f.expected, kReference) << f.name;
}

}  // namespace
}  // namespace truv
