/*
 * Checks the plan geometry that SIDPRES derives from a deck: wall lengths and their split by the
 * cover slope, the wing-wall share, heights, areas and shape factors, together with the root
 * function behind the shape factors. The geometry cases change a field or two of the reference
 * deck and read the blocks that after_geometry returns. Those about the skew stop begin with
 * prepared and call SIDPRES themselves, because they need its return value.
 */
#include "geometry/sidpres.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>

#include "support.hpp"

namespace truv {
namespace {

using testing::after_geometry;
using testing::prepared;
using testing::reference_deck;

constexpr double kFourDecimals = 0.00005;

// The shape factors come from a square root that must store the very word
// pow(q, 0.5) stores: random quotients over the whole range, quotients whose
// root lies at or next to a point halfway between two floats, and the
// special values.
TEST(SkewGeometry, SquareRootWordIsTheWordOfPow) {
  // Comparing the stored bytes tells -0 from +0, which == would not. Two NaNs count as the same
  // whatever their payload bits.
  auto same = [](Ext q) {
    const float want = static_cast<float>(std::pow(q, 0.5L));
    const float got = square_root_word(q);
    return std::memcmp(&want, &got, sizeof want) == 0 || (std::isnan(want) && std::isnan(got));
  };
  // The seed is fixed, so a failure repeats with the same draws.
  std::mt19937_64 random(0x5a5a17);
  int wrong = 0;
  for (int n = 0; n < 200000; ++n) {
    // A random extended value between 2^-300 and 2^300.
    const Ext q = std::ldexp(static_cast<Ext>(random() | 1) / 0x1p64L, static_cast<int>(random() % 601) - 300);
    // A root halfway between two floats, and a few units of the last place
    // of extended precision around it.
    const float f = std::ldexp(static_cast<float>(random() % (1u << 24) | (1u << 23)), static_cast<int>(random() % 200) - 120);
    // The mean of two neighbouring floats needs one more significant bit than a float has, which
    // extended precision holds exactly, so half is the true rounding boundary.
    const Ext half = (static_cast<Ext>(f) + std::nextafter(f, INFINITY)) / 2.0L;
    const int units = static_cast<int>(random() % 7) - 3;
    // Only the sign of units counts: below 0 takes the next value under half, 0 takes half itself,
    // above 0 the next value over it.
    const Ext root = units < 0 ? std::nextafter(half, 0.0L) : (units > 0 ? std::nextafter(half, INFINITY) : half);
    if (!same(q)) ++wrong;
    if (!same(root * root)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  const Ext inf = std::numeric_limits<Ext>::infinity();
  // A plain square root differs from pow for two of these: pow(-0, 0.5) is +0 and pow(-inf, 0.5)
  // is +inf, where sqrt gives -0 and NaN. The root of 1e90 is too large for a float, and that of
  // 1e-90 lands among its subnormals.
  for (const Ext q : {0.0L, -0.0L, -1.0L, 1.0L, 4.0L, 0.25L, inf, -inf, std::numeric_limits<Ext>::quiet_NaN(),
                      std::numeric_limits<Ext>::denorm_min(), std::numeric_limits<Ext>::max(), 1e-90L, 1e90L}) {
    EXPECT_TRUE(same(q)) << static_cast<double>(q);
  }
}

// The figures hang together: LA and LB are 10 plus and minus 3 / tan 60 = 1.7321, LA1 = D NX = 3 *
// 1.7321 = 5.1962, and LA2 = LA - LA1 = 6.5359.
TEST(SkewGeometry, WorkedDeckGivesEveryQuotedFigure) {
  const Design d = after_geometry(reference_deck());
  struct Figure {
    const char* name;
    Real value;
    double expected;
  };
  const Figure figures[] = {
      {"NX", d.com1.NX, 1.7321},     {"NY", d.com1.NY, 3.0000},     {"B0", d.com2.B0, 6.0000},
      {"H0", d.com2.H0, 4.0000},     {"LA", d.com3.LA, 11.7321},    {"LB", d.com3.LB, 8.2679},
      {"LA1", d.com3.LA1, 5.1962},   {"LB1", d.com3.LB1, 5.1962},   {"LA2", d.com3.LA2, 6.5359},
      {"LB2", d.com3.LB2, 3.0718},   {"LB11", d.com3.LB11, 2.0000}, {"HA1", d.com4.HA1, 7.0000},
      {"HB1", d.com4.HB1, 7.0000},   {"HB11", d.com4.HB11, 5.1547}, {"LBB", d.com3.LBB, 3.1962},
      {"LBS3", d.com3.LBS3, 3.1962}, {"LBS1", d.com3.LBS1, 1.5520}, {"LBS2", d.com3.LBS2, 0.4480},
      {"LBS4", d.com3.LBS4, 3.0718}, {"AWA", d.com5.AWA, 46.9282},  {"AWB", d.com5.AWB, 33.0718},
      {"APT", d.com5.APT, 10.3923},  {"APR", d.com5.APR, 49.6077},  {"AP", d.com5.AP, 60.0000},
      {"ALFA", d.com9.ALFA, 1.1307}, {"ALFB", d.com9.ALFB, 1.3469}, {"DA1", d.com4.DA1, 3.0000},
      {"HAREF", d.com4.HAREF, 7.0000}, {"LW", d.com3.LW, 4.0000},
  };
  for (const Figure& f : figures) {
    EXPECT_NEAR(f.value, f.expected, kFourDecimals) << f.name;
  }
}

// In the worked deck LBS1 + LBS2 = 1.5520 + 0.4480 = 2 is LB11, LBS3 brings the sum to LB1 =
// 5.1962, and LBS4 completes LB.
TEST(SkewGeometry, SideBSegmentsAddUpToLB) {
  const Design d = after_geometry(reference_deck());
  EXPECT_NEAR(d.com3.LBS1 + d.com3.LBS2 + d.com3.LBS3 + d.com3.LBS4, d.com3.LB, 1e-5);
}

// With MN 1.5 the default comes to 0.5 - 0.3 + (3 - 0.2 - 0.4) * 1.5 = 0.2 + 3.6 = 3.8. A negative
// input asks for it; 0 is a real length and must not.
TEST(SkewGeometry, WingWallLengthRules) {
  struct Case {
    float lw_in;
    float expected;
  } const cases[] = {
      {-1.0f, 3.8f},  // default: 0.5 - T3 + (H0 - 0.2 - T2) MN with T3 0.3, H0 3, T2 0.4
      {0.0f, 0.0f},   // exactly 0 stays 0
      {12.0f, 8.0f},  // capped
      {4.0f, 4.0f},
  };
  for (const Case& c : cases) {
    Deck k = reference_deck();
    k.T3 = 0.3f;
    k.T1 = 2.0f - 0.4f;  // with H 1.0 and T2 0.4: H0 = 3.0
    k.T2 = 0.4f;
    k.H = 1.0f;
    k.LW = c.lw_in;
    const Design d = after_geometry(k);
    EXPECT_NEAR(d.com3.LW, c.expected, 1e-6) << "LW in " << c.lw_in;
  }
}

// HB11 is H0 + LB11 / NX, in the worked deck 4 + 2 / 1.7321 = 5.1547, so with LB11 = 0 it must
// fall back to H0 exactly.
TEST(SkewGeometry, ZeroWingWallLeavesNoWingWallShareOfSideB) {
  Deck k = reference_deck();
  k.LW = 0.0f;
  const Design d = after_geometry(k);
  EXPECT_EQ(d.com3.LB11.f(), 0.0f);
  EXPECT_EQ(d.com4.HB11.f(), d.com2.H0.f());
  EXPECT_EQ(d.com3.LBS1.f(), 0.0f);
  EXPECT_EQ(d.com3.LBS2.f(), 0.0f);
}

TEST(SkewGeometry, CoverBeyondTheWallLengthCapsTheSlopeLengths) {
  Deck k = reference_deck();
  k.D = 8.0f;  // D NX = 13.86 > LA
  const Design d = after_geometry(k);
  EXPECT_EQ(d.com3.LA1.f(), d.com3.LA.f());
  EXPECT_EQ(d.com3.LA2.f(), 0.0f);
  EXPECT_LT(d.com4.HA1, d.com2.H0 + d.com2.D);
  // Because LA1 stops at LA, the height at the wall's end is 6.77 + 4 = 10.77, short of the full
  // H0 + D = 12.
  EXPECT_NEAR(d.com4.HA1, 11.7321 / 1.7321 + 4.0, 1e-3);
  EXPECT_EQ(d.com3.LBB.f(), d.com3.LB1 - d.com3.LB11);
}

// The plain difference LB1 - LB11 would be -1.134 here; LBB has to stop at 0.
TEST(SkewGeometry, LongWingWallShareGivesNoSegmentBeyondIt) {
  Deck k = reference_deck();
  k.D = 0.5f;  // LB1 = 0.866 < LB11 = 2
  const Design d = after_geometry(k);
  EXPECT_EQ(d.com3.LBB.f(), 0.0f);
}

// The 3 / tan term almost vanishes at 90 degrees, which leaves both lengths near 10. NY grows very
// large there, so it gets a lower bound instead of a figure.
TEST(SkewGeometry, RightAngleMakesBothWallsEqual) {
  Deck k = reference_deck();
  k.SITA = 90.0f;
  const Design d = after_geometry(k);
  EXPECT_NEAR(d.com3.LA, 10.0, 1e-4);
  EXPECT_NEAR(d.com3.LB, 10.0, 1e-4);
  EXPECT_GT(d.com1.NY, 1e5);
  EXPECT_NEAR(d.com5.APT, 0.0, 1e-3);
  EXPECT_NEAR(d.com9.ALFA, d.com9.ALFB, 1e-5);
}

// L/2 is 5. At 30 degrees LB = 10 - 5.1962 = 4.8038 falls below it and at 31 degrees 5.0072 clears
// it. LB is stored in both outcomes, so it is checked after a stop too.
TEST(SkewGeometry, SkewCheckStopsOnlyWhenHalfTheLengthExceedsSideB) {
  struct Case {
    float sita;
    bool passes;
    double lb;
  } const cases[] = {{30.0f, false, 4.8038}, {31.0f, true, 5.0072}, {60.0f, true, 8.2679}};
  for (const Case& c : cases) {
    Deck k = reference_deck();
    k.SITA = c.sita;
    Design d = prepared(k);
    EXPECT_EQ(SIDPRES(d), c.passes) << "SITA " << c.sita;
    EXPECT_NEAR(d.com3.LB, c.lb, kFourDecimals) << "SITA " << c.sita;
  }
}

TEST(SkewGeometry, HalfTheLengthEqualToSideBPasses) {
  // No width and no length: LB = 0 - 0 and L/2 = 0, so the two are equal.
  Deck k = reference_deck();
  k.B = 0.0f;
  k.T3 = 0.0f;
  k.L = 0.0f;
  Design d = prepared(k);
  EXPECT_TRUE(SIDPRES(d));
  EXPECT_EQ(d.com3.LB.f(), 0.0f);
}

// The tangent of 0 is 0, so LB = 10 - 3 / 0 is minus infinity, and L/2 = 5 exceeds it.
TEST(SkewGeometry, ZeroSkewStops) {
  Deck k = reference_deck();
  k.SITA = 0.0f;
  Design d = prepared(k);
  EXPECT_FALSE(SIDPRES(d));
  EXPECT_TRUE(std::isinf(d.com3.LB.f()));
}

}  // namespace
}  // namespace truv
