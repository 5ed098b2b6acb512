#include <gtest/gtest.h>

#include <cmath>

#include "loads/loads.hpp"
#include "core/blocks.hpp"
#include "support.hpp"

namespace truv {
namespace {

using testing::prepared;
using testing::reference_deck;

constexpr double kThreeDecimals = 0.0005;

// The reference deck with a 4 m wing wall; PVV needs nothing of the geometry.
Design WingWallDesign(float cover, float wsita, float wheel = 100.0f) {
  Deck k = reference_deck();
  k.D = cover;
  k.WSITA = wsita;
  k.PL = wheel;
  return prepared(k);
}

// The side-B factor sin - cos of the wing-wall angle, at least 0.
double SideBFactor(const Design& d) {
  const double w = d.com1.WSITAR.f();
  return std::fmax(std::sin(w) - std::cos(w), 0.0);
}

TEST(WingWallLoads, SixtyDegreeWingWallsOnHalfAMetreOfCover) {
  Design d = WingWallDesign(0.5f, 60.0f);
  PVV(d);
  EXPECT_NEAR(d.com8.PWAX, 97.183, kThreeDecimals);
  EXPECT_NEAR(d.com8.PWAY, 56.109, kThreeDecimals);
  EXPECT_NEAR(d.com8.PWBX, 31.153, kThreeDecimals);
  EXPECT_NEAR(d.com8.PWBY, 17.986, kThreeDecimals);
  EXPECT_NEAR(d.com8.MW, 106.133, kThreeDecimals);

  // Side A takes earth and wheel load (98.278 + 13.940), side B the earth
  // thrust times CB = 0.3660.
  const double wsitar = d.com1.WSITAR.f();
  const double cb = SideBFactor(d);
  EXPECT_NEAR(cb, 0.3660, 0.00005);
  EXPECT_NEAR(d.com8.PWAY / std::cos(wsitar), 98.278 + 13.940, 0.001);
  EXPECT_NEAR(d.com8.PWAX / std::sin(wsitar), 98.278 + 13.940, 0.001);
  EXPECT_NEAR(d.com8.PWBY / std::cos(wsitar) / cb, 98.278, 0.001);
  EXPECT_NEAR(d.com8.PWBX / std::sin(wsitar) / cb, 98.278, 0.001);
}

TEST(WingWallLoads, EarthThrustAndGoverningWheelLoadSeparately) {
  // Without a wheel the results hold the earth thrust alone: FWE 98.278 kN,
  // MWE 129.606 kNm; the wheel then adds FWL 13.940 kN (fifth position) and
  // MWL 23.966 kNm (fourth position).
  Design earth = WingWallDesign(0.5f, 60.0f, 0.0f);
  Design both = WingWallDesign(0.5f, 60.0f);
  PVV(earth);
  PVV(both);
  const double c = std::cos(static_cast<double>(earth.com1.WSITAR.f()));
  const double cb = SideBFactor(earth);
  EXPECT_NEAR(earth.com8.PWAY / c, 98.278, 0.001);
  EXPECT_NEAR(earth.com8.MW / (1.0 - cb), 129.606, 0.001);
  EXPECT_NEAR((both.com8.PWAY - earth.com8.PWAY) / c, 13.940, 0.001);
  EXPECT_NEAR(both.com8.MW - earth.com8.MW, 23.966, 0.001);
  // The wheel load does not reach side B.
  EXPECT_EQ(both.com8.PWBX.bits(), earth.com8.PWBX.bits());
  EXPECT_EQ(both.com8.PWBY.bits(), earth.com8.PWBY.bits());
}

TEST(WingWallLoads, WingWallsUpToFortyFiveDegreesLeaveSideBUnloaded) {
  struct Case {
    float cover, wsita;
    double pwax, pway, mw;
  } const cases[] = {
      // Thin cover: sections use the lower height allowance 0.7 m.
      {0.2f, 40.0f, 54.632, 65.108, 112.898},
      // MW is the full MWE + MWL = 129.606 + 23.966.
      {0.5f, 45.0f, -1.0, -1.0, 153.572},
  };
  for (const Case& k : cases) {
    Design d = WingWallDesign(k.cover, k.wsita);
    PVV(d);
    EXPECT_EQ(d.com8.PWBX.f(), 0.0f) << "WSITA " << k.wsita;
    EXPECT_EQ(d.com8.PWBY.f(), 0.0f) << "WSITA " << k.wsita;
    if (k.pwax >= 0) {
      EXPECT_NEAR(d.com8.PWAX, k.pwax, kThreeDecimals) << "WSITA " << k.wsita;
      EXPECT_NEAR(d.com8.PWAY, k.pway, kThreeDecimals) << "WSITA " << k.wsita;
    }
    EXPECT_NEAR(d.com8.MW, k.mw, 0.001) << "WSITA " << k.wsita;
  }
}

TEST(WingWallLoads, NoWingWallPassesNothing) {
  Deck k = reference_deck();
  k.LW = 0.0f;
  k.D = 0.5f;
  Design d = prepared(k);
  d.com8.PWAX = d.com8.PWAY = d.com8.PWBX = d.com8.PWBY = d.com8.MW = Real(5.0f);
  PVV(d);
  EXPECT_EQ(d.com8.PWAX.f(), 0.0f);
  EXPECT_EQ(d.com8.PWAY.f(), 0.0f);
  EXPECT_EQ(d.com8.PWBX.f(), 0.0f);
  EXPECT_EQ(d.com8.PWBY.f(), 0.0f);
  EXPECT_EQ(d.com8.MW.f(), 0.0f);
}

TEST(WingWallLoads, LeavesTheWheelLoadWorkingStorage) {
  Design d = WingWallDesign(0.5f, 60.0f);
  PVV(d);
  EXPECT_EQ(d.com0.DX.f(), 0.5f);  // LW/8, not the LW/20 of the earth-thrust sum
  EXPECT_NEAR(d.com0.DZ, (4.0 / 1.5 + 1.0) / 20.0, 1e-6);
}

}  // namespace
}  // namespace truv
