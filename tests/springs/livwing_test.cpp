#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lateral/lateral.hpp"
#include "loads/loads.hpp"
#include "springs/springs.hpp"
#include "support.hpp"

namespace truv {
namespace {

using testing::after_geometry;
using testing::reference_deck;

float At(const Matrix6& A, int i, int j) { return A[(i - 1) + 6 * (j - 1)].f(); }

// A box through the geometry, with lateral, vertical and wing-wall loads of
// the size the earlier stages give for the reference deck, so that the
// system can be studied without running them.
Design Loaded(const Deck& k) {
  Design d = after_geometry(k);
  COM6& c6 = d.com6;
  COM7& c7 = d.com7;
  COM8& c8 = d.com8;
  c6.PA1 = Real(691.09f);  c6.EA1 = Real(8.7628f);  c7.GY1A = Real(1.6190f);
  c6.PA2 = Real(1241.82f); c6.EA2 = Real(3.2680f);  c7.GY2A = Real(1.7333f);
  c6.PAL = Real(469.28f);  c6.EPAL = Real(5.8660f); c7.GYAP = Real(2.0f);
  c6.PB1 = Real(39.32f);   c6.EB1 = Real(7.1040f);  c7.GY1B = Real(1.0f);
  c6.PB2 = Real(43.88f);   c6.EB2 = Real(6.4752f);  c7.GY2B = Real(1.4827f);
  c6.PB3 = Real(495.21f);  c6.EB3 = Real(4.5493f);  c7.GY3B = Real(1.6730f);
  c6.PB4 = Real(583.64f);  c6.EB4 = Real(1.5359f);  c7.GY4B = Real(1.7333f);
  c8.PD = Real(171.0f);    c8.ED = Real(3.0f);      c7.GYD = Real(5.0f);
  c8.PV = Real(2900.0f);   c8.EV = Real(3.1f);      c8.FV = Real(4.4f);
  c8.PVI = Real(1500.0f);  c8.EVI = Real(3.0f);     c8.FVI = Real(4.8f);
  c8.PWAX = Real(60.0f);   c8.PWAY = Real(-35.0f);
  c8.PWBX = Real(-20.0f);  c8.PWBY = Real(15.0f);   c8.MW = Real(40.0f);
  return d;
}

struct DeckCase {
  const char* name;
  Deck deck;
};

DeckCase Variant(const char* name, float Deck::*field, float value) {
  Deck k = reference_deck();
  k.*field = value;
  return {name, k};
}

// The reference deck and the decks with empty segments: no wing wall (the
// side-B strip above the earth line has no length and no slope run), no
// cover (the sloped strip of side A has no length), a square box.
std::vector<DeckCase> Decks() {
  return {{"reference", reference_deck()},
          Variant("LW 0", &Deck::LW, 0.0f),
          Variant("D 0", &Deck::D, 0.0f),
          Variant("SITA 90", &Deck::SITA, 90.0f)};
}

TEST(CompatibilitySystem, MatrixIsSymmetricWithItsTwelveZeros) {
  const int zeros[][2] = {{1, 2}, {1, 3}, {1, 6}, {2, 3}, {2, 4}, {3, 5}};
  for (const DeckCase& c : Decks()) {
    Design d = Loaded(c.deck);
    Real RSH, EQIVM, K1;
    SpringSystem kept;
    LIVWING(d, RSH, EQIVM, K1, &kept);
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= 6; ++j) {
        EXPECT_TRUE(std::isfinite(At(kept.A, i, j))) << c.name << " A" << i << j;
        EXPECT_EQ(kept.A[(i - 1) + 6 * (j - 1)].bits(), kept.A[(j - 1) + 6 * (i - 1)].bits())
            << c.name << " A" << i << j;
      }
    }
    for (const auto& z : zeros) {
      EXPECT_EQ(At(kept.A, z[0], z[1]), 0.0f) << c.name << " A" << z[0] << z[1];
      EXPECT_EQ(At(kept.A, z[1], z[0]), 0.0f) << c.name << " A" << z[1] << z[0];
    }
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(kept.X[i].f())) << c.name << " X" << i;
    EXPECT_TRUE(std::isfinite(RSH.f())) << c.name;
  }
}

TEST(CompatibilitySystem, SolutionBalancesTheKeptSystem) {
  Design d = Loaded(reference_deck());
  Real RSH, EQIVM, K1;
  SpringSystem kept;
  LIVWING(d, RSH, EQIVM, K1, &kept);

  const float unknowns[6] = {d.com0.DX.f(), d.com0.DY.f(), d.com0.DZ.f(),
                            kept.X[3].f(), d.com0.SI.f(),  d.com0.SZ.f()};
  for (int i = 1; i <= 6; ++i) {
    double sum = 0.0, scale = std::fabs(kept.F[i - 1].f());
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(kept.X[j - 1].f(), unknowns[j - 1]) << "unknown " << j;
      const double term = static_cast<double>(At(kept.A, i, j)) * unknowns[j - 1];
      sum += term;
      scale += std::fabs(term);
    }
    EXPECT_NEAR(sum, kept.F[i - 1].f(), 1e-5 * scale) << "row " << i;
  }
  EXPECT_EQ(kept.PA1.f(), 691.09f);
  EXPECT_EQ(kept.PB1.f(), 39.32f);
}

TEST(CompatibilitySystem, BottomSpringsMatchThePlanAreaAndItsMoments) {
  // The bottom slab is the rectangle LB x B0 and the triangle (LB, 0),
  // (LB, B0), (LA, 0); the vertical springs see its area and first moments.
  Deck k = reference_deck();
  k.BETA0 = 2.5f;
  Design d = Loaded(k);
  Real RSH, EQIVM, K1;
  SpringSystem kept;
  LIVWING(d, RSH, EQIVM, K1, &kept);

  const double LA = d.com3.LA, LB = d.com3.LB, B0 = d.com2.B0, b = 2.5;
  const double l7 = LA - LB, t = std::tan(static_cast<double>(d.com1.SITAR.f()));
  const double rect = LB * B0, tri = 0.5 * l7 * B0;
  EXPECT_NEAR(At(kept.A, 3, 3), b * 60.0, 1e-4);  // AP = 60 m2
  EXPECT_NEAR(At(kept.A, 3, 4), b * (rect * LB / 2 + tri * (LB + l7 / 3)), 1e-6 * b * 60 * LA);
  EXPECT_NEAR(At(kept.A, 3, 6), b * (rect * B0 / 2 + tri * B0 / 3), 1e-6 * b * 60 * B0);
  // The product moment of the triangle carries tan(SITAR) once and no half.
  EXPECT_NEAR(At(kept.A, 4, 6),
              b * (t * (LB * l7 * l7 * l7 / 3 + l7 * l7 * l7 * l7 / 12) + LB * LB * B0 * B0 / 4),
              1e-6 * b * 60 * LA * B0);
}

TEST(CompatibilitySystem, ZeroLoadsGiveZeroResults) {
  Design d = after_geometry(reference_deck());
  Real RSH(1.0f), EQIVM(1.0f), K1;
  LIVWING(d, RSH, EQIVM, K1);
  const COM0& c0 = d.com0;
  const COMC& cc = d.comc;
  const Real results[] = {c0.DX,   c0.DY,   c0.DZ,  c0.SI,  c0.SZ, cc.QA0, cc.QB0, cc.QA01,
                          cc.QA11, cc.QB11, cc.QA1, cc.QB1, RSH,   EQIVM};
  for (const Real& r : results) EXPECT_EQ(r.f(), 0.0f);
}

TEST(CompatibilitySystem, BottomReactionsAreLinearInThePosition) {
  Deck k = reference_deck();
  k.BETA0 = 2.5f;
  Design d = Loaded(k);
  Real RSH, EQIVM, K1;
  SpringSystem kept;
  LIVWING(d, RSH, EQIVM, K1, &kept);
  const COMC& cc = d.comc;
  const double DZ = d.com0.DZ, SZ = d.com0.SZ, SY = kept.X[3], b = 2.5;
  const double B0 = d.com2.B0, LA = d.com3.LA;
  const double tol = 2e-6 * std::fabs(cc.QB0.f()) + 2e-6 * std::fabs(cc.QA0.f());
  EXPECT_NEAR(cc.QA1.f(), DZ * b, 1e-6 * std::fabs(DZ * b));
  EXPECT_NEAR(cc.QB1.f() - cc.QA1.f(), SZ * B0 * b, tol);
  EXPECT_NEAR(cc.QA0.f() - cc.QA1.f(), SY * LA * b, tol);
  // The section points between the ends lie on the same plane.
  const double LB = d.com3.LB, LB11 = d.com3.LB11;
  EXPECT_NEAR(cc.QA01.f(), ((LA - LB11) * SY + DZ) * b, tol);
  EXPECT_NEAR(cc.QA11.f(), ((LB - LB11) * SY + DZ) * b, tol);
  EXPECT_NEAR(cc.QB11.f() - cc.QA11.f(), SZ * B0 * b, tol);
  EXPECT_NEAR(cc.QB0.f(), (SY * LB + DZ + SZ * B0) * b, tol);
}

TEST(CompatibilitySystem, SideWallCoefficientsFollowBeta) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float beta;
    bool finite;  // with BETA 0 the x-spring factors are 0/0
  } const cases[] = {{1.0f, true}, {0.4f, true}, {0.0f, false}};
  for (const Case& c : cases) {
    Deck k = reference_deck();
    k.BETA = c.beta;
    Design d = Loaded(k);
    d.com9.BETAA = Real(7.0f);
    d.com9.BETAB = Real(nan);
    Real RSH, EQIVM, K1;
    LIVWING(d, RSH, EQIVM, K1);
    EXPECT_EQ(d.com9.BETAA.f(), c.beta);
    EXPECT_EQ(d.com9.BETAB.f(), c.beta);
    EXPECT_EQ(std::isfinite(d.com0.DX.f()), c.finite) << "BETA " << c.beta;
    EXPECT_EQ(std::isfinite(RSH.f()), c.finite) << "BETA " << c.beta;
    EXPECT_EQ(std::isfinite(d.comc.QA0.f()), c.finite) << "BETA " << c.beta;
  }
}

TEST(CompatibilitySystem, NoBottomSubgradeRunsOnWithNonFiniteResults) {
  // BETA0 = 0 empties row and column 3; the solver meets a zero pivot.
  Deck k = reference_deck();
  k.BETA0 = 0.0f;
  Design d = Loaded(k);
  Real RSH, EQIVM, K1;
  LIVWING(d, RSH, EQIVM, K1);
  EXPECT_FALSE(std::isfinite(d.com0.DZ.f()));
  EXPECT_FALSE(std::isfinite(RSH.f()));
  EXPECT_FALSE(std::isfinite(EQIVM.f()));
}

// Side wall A alone, with numbers chosen so that every moment integral of the
// depth-proportional springs is an exact binary fraction: a 3 m high box with
// the ground 3 m above its bottom, a 2 m strip under a slope of 4 m run per
// metre of fall (starting 3 m from the inner end) and a 3 m level strip.
// The entries are the integrals over the two strips of
// (h - u/s - z) times z, z squared, x squared and x z, worked by hand:
//   KXZ  = 6.75 + 13.5 = 20.25      KXZZ = 9.0 + 20.25 = 29.25
//   KYXX = 118.5 + 40.5 = 159.0     KYXZ = 19.5 + 20.25 = 39.75
// Each has a two-thirds in it; rounding that to 0.6666667 moves them off
// these values by a unit in the last place.
TEST(CompatibilitySystem, WallMomentIntegralsUseTwoThirdsExactly) {
  Design d{};
  d.com2.H0 = Real(3.0f);
  d.com3.LA1 = Real(2.0f);
  d.com3.LA2 = Real(3.0f);
  d.com3.LA = Real(5.0f);
  d.com3.LB = Real(0.0f);
  d.com4.HA1 = Real(3.0f);
  d.com4.HAREF = Real(1.0f);
  d.com4.HB11 = Real(1.0f);
  d.com1.NX = Real(4.0f);
  d.com9.ALFA = Real(1.0f);
  d.com9.ALFB = Real(1.0f);
  d.com9.BETA = Real(1.0f);
  d.comb.GS = Real(1.0f);
  d.comb.GC = Real(1.0f);
  d.com5.AP = Real(1.0f);
  Real RSH, EQIVM, K1;
  SpringSystem kept;
  LIVWING(d, RSH, EQIVM, K1, &kept);
  EXPECT_EQ(At(kept.A, 1, 4), 20.25f);  // sum of KXZ
  EXPECT_EQ(At(kept.A, 4, 4), 29.25f);  // KXZZ (no bottom slab: KZXX is 0)
  EXPECT_EQ(At(kept.A, 2, 6), 20.25f);  // KYZ
  EXPECT_EQ(At(kept.A, 5, 5), 159.0f);  // KYXX (wall A lies at y = 0: KXYY is 0)
  EXPECT_EQ(At(kept.A, 5, 6), 39.75f);  // KYXZ
}

TEST(CompatibilitySystem, ReferenceDeckFigures) {
  Design d = after_geometry(reference_deck());
  LOAD(d);
  PA(d);
  PB(d);
  PDD(d);
  PVV(d);
  Real RSH, EQIVM, K1(3.5f);
  LIVWING(d, RSH, EQIVM, K1);

  const COM0& c0 = d.com0;
  const COMC& cc = d.comc;
  struct Figure {
    const char* name;
    Real value;
    double expected;
  } const figures[] = {
      {"DX", c0.DX, 16.5812},     {"DY", c0.DY, -4.5302},      {"DZ", c0.DZ, 89.1879},
      {"SI", c0.SI, 3.4498},      {"SZ", c0.SZ, 3.2174},       {"RSH", RSH, 275.2787},
      {"EQIVM", EQIVM, 30.1379},  {"QA0", cc.QA0, 51.5701},    {"QB0", cc.QB0, 81.9821},
      {"QA01", cc.QA01, 57.9830}, {"QA11", cc.QA11, 69.0903},  {"QB11", cc.QB11, 88.3949},
      {"QA1", cc.QA1, 89.1879},   {"QB1", cc.QB1, 108.4925},
  };
  for (const Figure& f : figures) EXPECT_NEAR(f.value.f(), f.expected, 0.00015) << f.name;
  EXPECT_EQ(K1.f(), 3.5f);  // not an output of this stage
}

}  // namespace
}  // namespace truv
