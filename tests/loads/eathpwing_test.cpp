#include <gtest/gtest.h>

#include "loads/loads.hpp"
#include "core/blocks.hpp"

namespace truv {
namespace {

constexpr double kFourDecimals = 0.00005;

// A 4 m wing wall, slope 1:1.5 in front, 1 m high at the tip, 0.5 m cover,
// 100 kN wheel, friction angle 30 degrees: only what the kernel reads.
Design WingDesign() {
  Design d{};
  d.comb.PI = 3.14159f;
  d.com1.PHAIR = 30.0 / 180.0 * d.comb.PI;
  d.com3.LW = 4.0f;
  d.comb.MN = 1.5f;
  d.comb.NNW = 1.0f;
  d.com2.D = 0.5f;
  d.comb.PL = 100.0f;
  d.comb.HW1 = 1.0f;
  return d;
}

TEST(WheelLoadOnWingWall, NinePositionsOfTheFirstWheelLine) {
  Design d = WingDesign();
  Row9 xp, fl, ml;
  EATHPWING(d, 0.0f, 0.0f, 0.75f, xp, fl, ml);
  const double expected_fl[9] = {6.0778, 8.4623, 10.6174, 12.3498, 13.0634,
                                 12.9054, 11.7622, 10.3044, 8.6711};
  const double expected_ml[9] = {15.7359, 19.5323, 22.1926, 23.4051, 21.5587,
                                 18.4516, 14.8710, 11.3238, 8.0473};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(xp[i].f(), 0.5f * i) << "position " << i + 1;
    EXPECT_NEAR(fl[i], expected_fl[i], kFourDecimals) << "position " << i + 1;
    EXPECT_NEAR(ml[i], expected_ml[i], kFourDecimals) << "position " << i + 1;
  }
}

TEST(WheelLoadOnWingWall, LeavesLevelThicknessSpacingAndLastReachedLength) {
  Design d = WingDesign();
  Row9 xp, fl, ml;
  EATHPWING(d, 0.0f, 0.0f, 0.75f, xp, fl, ml);
  EXPECT_NEAR(d.com0.DZ, (4.0 / 1.5 + 1.0) / 20.0, 1e-6);
  EXPECT_EQ(d.com0.DX.f(), 0.5f);
  // Last position, level 16 (z = 15 DZ = 2.75): 4 - (2.75 + 0.75 - 1) 1.5.
  EXPECT_NEAR(d.com5.AWA, 0.25, 1e-5);
}

TEST(WheelLoadOnWingWall, SpreadStartingBelowTheRootGivesNothing) {
  // The wall is 4/1.5 + 1 = 3.6667 m high at the root.  YW 10 puts the first
  // level 10.75 m down (negative level count, no level at all); YW 3 puts it
  // at 3.75 m, less than one level below the root (one level, which reaches
  // a wall length of 4 - 2.75 1.5 = -0.125 and stops).
  struct Case {
    float yw;
    double awa_left;
  } const cases[] = {
      {10.0f, 77.0},
      {3.0f, -0.125},
  };
  for (const Case& c : cases) {
    Design d = WingDesign();
    d.com5.AWA = 77.0f;
    Row9 xp, fl, ml;
    fl.fill(Real(9.0f));
    ml.fill(Real(9.0f));
    EATHPWING(d, 0.0f, c.yw, 0.75f, xp, fl, ml);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(fl[i].f(), 0.0f) << "YW " << c.yw << ", position " << i + 1;
      EXPECT_EQ(ml[i].f(), 0.0f) << "YW " << c.yw << ", position " << i + 1;
    }
    EXPECT_NEAR(d.com5.AWA, c.awa_left, 1e-5) << "YW " << c.yw;
  }
}

TEST(WheelLoadOnWingWall, SpreadWiderThanTheWallLoadsEveryPositionAlike) {
  // A 1.2 m wall: the loaded length sl/2 is at least 1.35 m at every level,
  // so the whole reached length is loaded wherever the wheel stands.  By
  // hand, over the 12 levels of DZ = 0.09 m: F = sum of dq AWA = 2.5558 kN,
  // M = sum of dq AWA^2/2 = 1.3105 kNm.
  Design d = WingDesign();
  d.com3.LW = 1.2f;
  Row9 xp, fl, ml;
  EATHPWING(d, 0.0f, 0.0f, 0.75f, xp, fl, ml);
  EXPECT_NEAR(fl[0], 2.5558, 0.0001);
  EXPECT_NEAR(ml[0], 1.3105, 0.0001);
  for (int i = 1; i < 9; ++i) {
    EXPECT_EQ(fl[i].bits(), fl[0].bits()) << "position " << i + 1;
    EXPECT_EQ(ml[i].bits(), ml[0].bits()) << "position " << i + 1;
  }
}

}  // namespace
}  // namespace truv
