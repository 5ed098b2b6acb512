#include <gtest/gtest.h>

#include "lateral/lateral.hpp"
#include "support.hpp"

namespace truv {
namespace {

using testing::after_geometry;
using testing::reference_deck;

constexpr double kForce = 0.005;      // kN to two decimals
constexpr double kLength = 0.00005;   // m to four decimals

Design Resultants(const Deck& k) {
  Design d = after_geometry(k);
  LOAD(d);
  PA(d);
  PB(d);
  return d;
}

Deck WithCover(float cover) {
  Deck k = reference_deck();
  k.D = cover;
  return k;
}

struct Figure {
  const char* name;
  Real value;
  double expected;
  double tol;
};

void ExpectFigures(const char* deck, std::initializer_list<Figure> figures) {
  for (const Figure& f : figures) {
    EXPECT_NEAR(f.value, f.expected, f.tol) << deck << ": " << f.name;
  }
}

TEST(SideWallResultants, ReferenceDeckFullCoverTakesRankineThrust) {
  const Design d = Resultants(reference_deck());
  const COM6& c6 = d.com6;
  const COM7& c7 = d.com7;
  const COM8& c8 = d.com8;
  ExpectFigures("D 3.0", {
      {"PA1", c6.PA1, 691.09, kForce},     {"EA1", c6.EA1, 8.7628, kLength},
      {"GY1A", c7.GY1A, 1.6190, kLength},  {"PA2", c6.PA2, 1241.82, kForce},
      {"EA2", c6.EA2, 6.5359 / 2.0, kLength}, {"GY2A", c7.GY2A, 1.7333, kLength},
      {"PAL", c6.PAL, 469.28, kForce},     {"EPAL", c6.EPAL, 5.8660, kLength},
      {"GYAP", c7.GYAP, 2.0, kLength},     {"PB1", c6.PB1, 39.32, kForce},
      {"EB1", c6.EB1, 7.1040, kLength},    {"GY1B", c7.GY1B, 1.0, kLength},
      {"PB2", c6.PB2, 43.88, kForce},      {"EB2", c6.EB2, 6.4752, kLength},
      {"GY2B", c7.GY2B, 1.4827, kLength},  {"PB3", c6.PB3, 495.21, kForce},
      {"EB3", c6.EB3, 4.5493, kLength},    {"GY3B", c7.GY3B, 1.6730, kLength},
      {"PB4", c6.PB4, 583.64, kForce},     {"EB4", c6.EB4, 1.5359, kLength},
      {"GY4B", c7.GY4B, 1.7333, kLength},  {"PD", c8.PD, 171.00, kForce},
      {"ED", c8.ED, 3.0, kLength},         {"GYD", c7.GYD, 5.0, kLength},
  });
}

TEST(SideWallResultants, CoverReachingAcrossPartOfTheSectionSplitsTheThrust) {
  // LA2 2.2058, LB2 0: the full cover sits only next to side A.  Side B has
  // no level-cover strip left (LBS4 0).
  const Design d = Resultants(WithCover(5.5f));
  const COM6& c6 = d.com6;
  const COM7& c7 = d.com7;
  const COM8& c8 = d.com8;
  ExpectFigures("D 5.5", {
      {"PA1", c6.PA1, 1719.49, kForce},   {"EA1", c6.EA1, 6.0497, kLength},
      {"GY1A", c7.GY1A, 1.7193, kLength}, {"PA2", c6.PA2, 628.64, kForce},
      {"GY2A", c7.GY2A, 1.8222, kLength}, {"PB3", c6.PB3, 1182.36, kForce},
      {"EB3", c6.EB3, 2.7532, kLength},   {"GY3B", c7.GY3B, 1.7314, kLength},
      {"PB4", c6.PB4, 0.0, 0.0},          {"EB4", c6.EB4, 0.0, 0.0},
      {"GY4B", c7.GY4B, 0.0, 0.0},        {"PD", c8.PD, 548.39, kForce},
      {"ED", c8.ED, 2.8911, kLength},     {"GYD", c7.GYD, 5.7950, kLength},
  });
}

TEST(SideWallResultants, CoverBelowDAllAcrossTakesTheRisingFace) {
  // LA2 0: wall A has no full-cover strip and the section sees a rising cover.
  const Design d = Resultants(WithCover(8.0f));
  const COM6& c6 = d.com6;
  const COM7& c7 = d.com7;
  const COM8& c8 = d.com8;
  ExpectFigures("D 8.0", {
      {"PA1", c6.PA1, 2401.51, kForce},   {"EA1", c6.EA1, 4.6367, kLength},
      {"GY1A", c7.GY1A, 1.7525, kLength}, {"PA2", c6.PA2, 0.0, 0.0},
      {"EA2", c6.EA2, 0.0, 0.0},          {"GY2A", c7.GY2A, 0.0, 0.0},
      {"PD", c8.PD, 639.66, kForce},      {"ED", c8.ED, 2.6570, kLength},
      {"GYD", c7.GYD, 5.9626, kLength},
  });
}

TEST(SideWallResultants, NoCoverLeavesOnlyTheBareWallPressure) {
  // D 0: no slope strip on wall A, none under the slope on wall B (LBS3 0,
  // LBS4 = LB - LB11 = 6.2679), and nothing on the inner section.
  const Design d = Resultants(WithCover(0.0f));
  const COM6& c6 = d.com6;
  const COM7& c7 = d.com7;
  const COM8& c8 = d.com8;
  const double la = d.com3.LA;  // the whole of wall A is under the level cover
  const double lbs4 = 6.2679;
  ExpectFigures("D 0", {
      {"PA1", c6.PA1, 0.0, 0.0},
      {"EA1", c6.EA1, la, kLength},
      {"GY1A", c7.GY1A, 0.0, 0.0},
      {"PA2", c6.PA2, 0.5 * 19.0 * 4.0 * 4.0 * la / 2.0, kForce},
      {"GY2A", c7.GY2A, 4.0 / 3.0, kLength},
      {"PB3", c6.PB3, 0.0, 0.0},
      {"EB3", c6.EB3, lbs4, kLength},
      {"GY3B", c7.GY3B, 0.0, 0.0},
      {"PD", c8.PD, 0.0, 0.0},
      {"ED", c8.ED, 3.0, kLength},
      {"GYD", c7.GYD, 4.0, kLength},
  });
}

TEST(SideWallResultants, NoWingWallLeavesTheStripBelowTheEarthLineEmpty) {
  // LW 0: LB11 = LBS1 = LBS2 = 0 and HB11 = H0, so the strip is empty and has
  // no run; it carries nothing and the triangle vanishes too.
  Deck k = reference_deck();
  k.LW = 0.0f;
  const Design d = Resultants(k);
  ExpectFigures("LW 0", {
      {"PB1", d.com6.PB1, 0.0, 0.0},
      {"PB2", d.com6.PB2, 0.0, 0.0},
      {"EB2", d.com6.EB2, 8.2679, kLength},  // LB - LBS1
      {"GY2B", d.com7.GY2B, 0.0, 0.0},
  });
}

TEST(SideWallResultants, NoSurchargeStillPlacesItsResultant) {
  Deck k = reference_deck();
  k.PHL = 0.0f;
  const Design d = Resultants(k);
  ExpectFigures("PHL 0", {
      {"PAL", d.com6.PAL, 0.0, 0.0},
      {"EPAL", d.com6.EPAL, 11.7321 / 2.0, kLength},
      {"GYAP", d.com7.GYAP, 2.0, kLength},
  });
}

TEST(SideWallResultants, LaterSectionTestThatHoldsReplacesAnEarlierOne) {
  // A hand-made state in which both the rising-face test (LA2 = 0) and the
  // full-cover test (LB2 > 0) hold: the full-cover result must stand.
  Design d = after_geometry(reference_deck());
  d.com3.LA2 = 0.0f;
  PB(d);
  ExpectFigures("LA2 0, LB2 > 0", {
      {"PD", d.com8.PD, 171.00, kForce},
      {"ED", d.com8.ED, 3.0, kLength},
      {"GYD", d.com7.GYD, 5.0, kLength},
  });
}

}  // namespace
}  // namespace truv
