#include <gtest/gtest.h>

#include <limits>

#include "loads/loads.hpp"
#include "core/blocks.hpp"

namespace truv {
namespace {

constexpr double kFourDecimals = 0.00005;

// Only what the trial-wedge search reads: pi as the calculation takes it, a
// friction angle of 30 degrees, the soil weight, the slope and the cover.
Design WedgeDesign(float nn, float cover) {
  Design d{};
  d.comb.PI = 3.14159f;
  d.com1.PHAIR = 30.0 / 180.0 * d.comb.PI;
  d.comb.GS = 19.0f;
  d.comb.NN = nn;
  d.com2.D = cover;
  return d;
}

TEST(TrialWedgeThrust, GoverningWedgeForSlopeAndLevelGround) {
  struct Case {
    float zw, cover;
    double expected;
  } const cases[] = {
      {2.0f, 0.0f, 11.5435},    // level ground from the top of the wall
      {2.0f, 3.0f, 28.1096},    // slope, then level 3 m higher
      {4.0f, 10.0f, 135.7631},  // planes meet the slope throughout
  };
  for (const Case& c : cases) {
    const Design d = WedgeDesign(1.5f, c.cover);
    Real ph;
    DOATUD(d, c.zw, ph);
    EXPECT_NEAR(ph, c.expected, kFourDecimals) << "ZW " << c.zw << ", D " << c.cover;
  }
}

TEST(TrialWedgeThrust, NoSlopeLeavesOnlyTheVerticalPlane) {
  for (float nn : {0.0f, -1.5f}) {
    const Design d = WedgeDesign(nn, 3.0f);
    Real ph(99.0f);
    DOATUD(d, 2.0f, ph);
    EXPECT_EQ(ph.f(), 0.0f) << "NN " << nn;
  }
}

TEST(TrialWedgeThrust, UndefinedSectionHeightNeverGoverns) {
  const Design d = WedgeDesign(1.5f, 3.0f);
  Real ph(99.0f);
  DOATUD(d, std::numeric_limits<float>::quiet_NaN(), ph);
  EXPECT_EQ(ph.f(), 0.0f);
}

}  // namespace
}  // namespace truv
