/*
 * Checks the nine-row pressure columns that PWPM writes into the COMC block of a Design, against
 * hand values and against the same formulas evaluated in long double. MovingBox supplies the
 * inputs; PWPM then takes the distance x, the cover, the coefficient b and the sign of the side.
 * Further cases go to the limits: no cover, x = 0, negative pressure and repeated calls.
 * WorkingColumns turns the columns into raw words where two calls must agree to the bit.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "distribution/distribution.hpp"
#include "core/blocks.hpp"

namespace truv {
namespace {

// The sign multiplies the reaction PPY within PY. The negative one also brings in the surcharge
// PHL, which side B does not get.
constexpr float kSideA = -1.0f;
constexpr float kSideB = 1.0f;

// A box 4 m high, reference height 8 m, K0 GS = 10 kN/m3, surcharge 10 kN/m2,
// moving by DDY = 0.1 + 0.01 x + 0.02 y.
Design MovingBox() {
  Design d{};
  d.com2.H0 = 4.0f;
  d.com4.HAREF = 8.0f;
  d.comb.K0 = 0.5f;
  d.comb.GS = 20.0f;
  d.comb.PHL = 10.0f;
  d.com0.DY = 0.1f;
  d.com0.SI = 0.01f;
  d.com0.SZ = 0.02f;
  return d;
}

using Words = std::array<std::uint32_t, 63>;

// The seven working columns as raw words.
Words WorkingColumns(const Design& d) {
  Words w;
  // Seven tables of nine floats make the 63 words. The copy starts at Y and reads on past it, so
  // the other six columns must follow Y directly in COMC; the assertion ties down the total size
  // only.
  static_assert(sizeof(w) == 7 * sizeof(COMC::Table));
  std::memcpy(w.data(), &d.comc.Y, sizeof w);
  return w;
}

// Middle row, i = 5: Y = 4/8 * 4 = 2, DDY = 0.05 + 0.1 + 0.04 = 0.19, Z = 2 + 4 - 2 = 4, BE = 4/8
// * 1.5 = 0.75, PPY = 0.1425, P0 = 40. Side A gives 40 - 0.1425 + 10, side B 40 + 0.1425.
TEST(PointPressure, RowsFollowDepthReactionAndSurcharge) {
  // x = 5, cover 2, b = 1.5: hand values of the bottom, middle and top rows.
  struct Row {
    int i;
    double y, ddy, z, be, ppy, p0, py_a, py_b;
  } const rows[] = {
      {1, 0.0, 0.15, 6.0, 1.125, 0.16875, 60.0, 69.83125, 60.16875},
      {5, 2.0, 0.19, 4.0, 0.75, 0.1425, 40.0, 49.8575, 40.1425},
      {9, 4.0, 0.23, 2.0, 0.375, 0.08625, 20.0, 29.91375, 20.08625},
  };
  Design a = MovingBox();
  PWPM(a, 5.0f, 2.0f, 1.5f, kSideA);
  Design b = MovingBox();
  PWPM(b, 5.0f, 2.0f, 1.5f, kSideB);
  for (const Row& r : rows) {
    const int k = r.i - 1;
    SCOPED_TRACE(r.i);
    EXPECT_NEAR(a.comc.Y[k], r.y, 1e-6);
    EXPECT_NEAR(a.comc.DDY[k], r.ddy, 1e-6);
    EXPECT_NEAR(a.comc.Z[k], r.z, 1e-6);
    EXPECT_NEAR(a.comc.BE[k], r.be, 1e-6);
    EXPECT_NEAR(a.comc.PPY[k], r.ppy, 1e-6);
    EXPECT_NEAR(a.comc.P0[k], r.p0, 1e-5);
    EXPECT_NEAR(a.comc.PY[k], r.py_a, 1e-5);
    EXPECT_NEAR(b.comc.PY[k], r.py_b, 1e-5);
  }
}

// The expected words are formed in long double from columns already stored as floats and are cast
// once. Exact equality can therefore catch a rounded intermediate product, or an unrounded column
// carried into the next one.
TEST(PointPressure, EachColumnIsRoundedOnceFromTheStoredColumnsOfItsRow) {
  Design d{};
  d.com2.H0 = 3.7f;
  d.com4.HAREF = 6.3f;
  d.comb.K0 = 0.5f;
  d.comb.GS = 19.0f;
  d.comb.PHL = 10.0f;
  d.com0.DY = -0.37f;
  d.com0.SI = 0.013f;
  d.com0.SZ = 0.029f;
  const float x = 7.3f, cover = 1.9f, b = 1.13f;
  for (const float s : {kSideA, kSideB}) {
    SCOPED_TRACE(s);
    PWPM(d, x, cover, b, s);
    const COMC& c = d.comc;
    const long double w = s < 0 ? 1.0L : 0.0L;
    for (int k = 0; k < 9; ++k) {
      SCOPED_TRACE(k + 1);
      using L = long double;
      EXPECT_EQ(c.Y[k].f(), static_cast<float>(L{d.com2.H0.f()} / 8.0L * k));
      EXPECT_EQ(c.DDY[k].f(), static_cast<float>(L{0.013f} * x + L{-0.37f} + L{0.029f} * c.Y[k].f()));
      EXPECT_EQ(c.Z[k].f(), static_cast<float>(L{cover} + L{3.7f} - c.Y[k].f()));
      EXPECT_EQ(c.BE[k].f(), static_cast<float>(L{c.Z[k].f()} / L{6.3f} * b));
      EXPECT_EQ(c.PPY[k].f(), static_cast<float>(L{c.DDY[k].f()} * c.BE[k].f()));
      EXPECT_EQ(c.P0[k].f(), static_cast<float>(L{c.Z[k].f()} * 0.5L * 19.0L));
      EXPECT_EQ(c.PY[k].f(),
                static_cast<float>(L{s} * c.PPY[k].f() + L{c.P0[k].f()} + w * 10.0L));
    }
  }
}

// With no cover, Z in the top row is 0 + 4 - 4 = 0, which takes BE, PPY and P0 to 0 with it. PHL =
// 10 is then all that side A has left.
TEST(PointPressure, TopRowAtZeroCoverCarriesOnlyTheSurchargeOnSideA) {
  for (const float s : {kSideA, kSideB}) {
    SCOPED_TRACE(s);
    Design d = MovingBox();
    d.com0.DY = -3.0f;  // a real movement, so a zero reaction is not trivial
    PWPM(d, 6.0f, 0.0f, 1.5f, s);
    EXPECT_EQ(d.comc.Y[8], 4.0f);
    EXPECT_EQ(d.comc.Z[8], 0.0f);
    EXPECT_EQ(d.comc.BE[8], 0.0f);
    EXPECT_EQ(d.comc.PPY[8], 0.0f);
    EXPECT_EQ(d.comc.P0[8], 0.0f);
    EXPECT_EQ(d.comc.PY[8], s < 0 ? 10.0f : 0.0f);
    // The rows below are under earth and do feel the movement.
    EXPECT_NE(d.comc.PPY[0], 0.0f);
  }
}

TEST(PointPressure, AtTheInnerEndThePlanRotationDropsOut) {
  Design d = MovingBox();
  PWPM(d, 0.0f, 2.0f, 1.5f, kSideA);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(d.comc.DDY[k], 0.1 + 0.02 * 0.5 * k, 1e-7) << "row " << k + 1;
  }
  // SI enters only as SI * x, so at x = 0 even SI = 123 must leave the same words.
  const Words at_rest_rotation = WorkingColumns(d);
  d.com0.SI = 123.0f;
  PWPM(d, 0.0f, 2.0f, 1.5f, kSideA);
  EXPECT_EQ(WorkingColumns(d), at_rest_rotation);
}

TEST(PointPressure, NegativePressureIsStoredUnclipped) {
  Design d = MovingBox();
  d.com0.DY = 100.0f;  // the wall moves far away from side A's soil
  PWPM(d, 5.0f, 2.0f, 1.5f, kSideA);
  // Bottom row: DDY 0.05 + 100, BE 1.125, P0 60, surcharge 10.
  EXPECT_NEAR(d.comc.PY[0], -100.05 * 1.125 + 60.0 + 10.0, 1e-4);
  // The top row comes nearest to zero: -100.13 * 0.375 + 20 + 10 = -7.55.
  for (int k = 0; k < 9; ++k) EXPECT_LT(d.comc.PY[k], 0.0f) << "row " << k + 1;
}

TEST(PointPressure, ACallDependsOnlyOnItsArguments) {
  Design d = MovingBox();
  PWPM(d, 5.0f, 2.0f, 1.5f, kSideA);
  const Words first = WorkingColumns(d);
  // This call overwrites the columns using other arguments. Repeating the first call must then
  // restore them to the bit, which a column that accumulated would not do.
  PWPM(d, 1.0f, 0.0f, 0.7f, kSideB);
  EXPECT_NE(WorkingColumns(d), first);
  PWPM(d, 5.0f, 2.0f, 1.5f, kSideA);
  EXPECT_EQ(WorkingColumns(d), first);
}

}  // namespace
}  // namespace truv
