#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "loads/loads.hpp"
#include "support.hpp"

namespace truv {
namespace {

constexpr double kForce = 0.005;
constexpr double kFourDecimals = 0.00005;

// A box 12 m long on side A and 8 m on side B, 6 m wide, under a slope
// rising 1 in 2 along the axis, with tan(SITAR) = 1.5 (so L 10, APT 12,
// APR 48, AP 60), and the reference section for the self-weight.
Design Box(float cover) {
  Design d{};
  d.comb.GS = 19.0f;
  d.comb.GC = 24.5f;
  d.com1.SITAR = static_cast<float>(std::atan(1.5));
  d.com1.NX = 2.0f;
  d.com2.B = 5.0f;
  d.com2.H = 3.0f;
  d.com2.T1 = d.com2.T2 = d.com2.T3 = 0.5f;
  d.com2.B0 = 6.0f;
  d.com2.H0 = 4.0f;
  d.com2.L = 10.0f;
  d.com2.D = cover;
  d.com3.LA = 12.0f;
  d.com3.LB = 8.0f;
  d.com3.LA1 = std::min(cover * 2.0f, 12.0f);
  d.com3.LA2 = 12.0f - d.com3.LA1.f();
  d.com3.LB1 = std::min(cover * 2.0f, 8.0f);
  d.com3.LB2 = 8.0f - d.com3.LB1.f();
  d.com5.APT = 12.0f;
  d.com5.APR = 48.0f;
  d.com5.AP = 60.0f;
  return d;
}

TEST(VerticalEarthLoad, EachCoverCaseGivesTheLoadAndItsCentroid) {
  struct Case {
    const char* what;
    float cover;
    double alf, pv, fv, ev;
  } const cases[] = {
      // LA2 = LB2 = 0: the cover reaches D nowhere (VE 152).
      {"D 8, below D everywhere", 8.0f, 1.0849, 3133.05, 3.4211, 2.6053},
      // LA2 2, LB2 0: a corner pyramid above D comes off (VE 151).
      {"D 5, corner at full cover", 5.0f, 1.0843, 3110.88, 3.4404, 2.6175},
      // LA2 6, LB2 2: full cover along the inner end (VE 126).
      {"D 3, full cover at inner end", 3.0f, 1.0707, 2563.25, 3.8095, 2.7143},
      // No cover: a vanishing volume at the centroid of the plan.
      {"D 0, no cover", 0.0f, 1.0, 0.0, 5.0667, 2.8000},
  };
  for (const Case& c : cases) {
    Design d = Box(c.cover);
    PDD(d);
    EXPECT_NEAR(d.com9.ALF, c.alf, kFourDecimals) << c.what;
    EXPECT_NEAR(d.com8.PV, c.pv, kForce) << c.what;
    EXPECT_NEAR(d.com8.FV, c.fv, kFourDecimals) << c.what;
    EXPECT_NEAR(d.com8.EV, c.ev, kFourDecimals) << c.what;
  }
}

TEST(VerticalEarthLoad, LaterCoverCaseThatHoldsReplacesAnEarlierOne) {
  // A hand-made state with LA2 = 0 but LB2 = 2: both the no-full-cover case
  // and the full-cover-at-inner-end case hold, and the latter stands, its
  // dispersion coefficient included.  By hand: V4 36, V5 (0 - 2) 6/2 3 = -18,
  // V6 54, VE 72, ALF(72/60) = 1.040828.
  Design d = Box(3.0f);
  d.com3.LA2 = 0.0f;
  PDD(d);
  EXPECT_NEAR(d.com9.ALF, 1.040828, 0.0000005);
  EXPECT_NEAR(d.com8.PV, 1.040828 * 72.0 * 19.0, kForce);
  EXPECT_NEAR(d.com8.FV, 336.0 / 72.0, kFourDecimals);
  EXPECT_NEAR(d.com8.EV, 234.0 / 72.0, kFourDecimals);
}

TEST(SelfWeight, ReferenceBoxWeightAndCentroid) {
  Design d = testing::after_geometry(testing::reference_deck());
  PDD(d);
  EXPECT_NEAR(d.com8.PVI, 2205.0, 0.05);
  EXPECT_NEAR(d.com8.EVI, 2.7258, kFourDecimals);
  EXPECT_NEAR(d.com8.FVI, 5.0833, kFourDecimals);
}

}  // namespace
}  // namespace truv
