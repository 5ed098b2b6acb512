#include <gtest/gtest.h>

#include <cmath>

#include "lateral/lateral.hpp"

namespace truv {
namespace {

// The soil and wall of the kernel examples: K0 0.5, GS 19, H0 2.5.
Design Soil(float h0) {
  Design d{};
  d.comb.K0 = 0.5f;
  d.comb.GS = 19.0f;
  d.com2.H0 = h0;
  return d;
}

TEST(AtRestStripResultant, ClosedFormCases) {
  struct Case {
    const char* what;
    float xl, z0, xn;
    double pr, er, gr;
    double force_tol;
  } const cases[] = {
      // Cover from 0.5 rising by 1 per 1.7 along a 3 m strip of a 2.5 m wall.
      {"sloping cover", 3.0f, 0.5f, 1.7f, 187.555, 1.6676, 1.0521, 0.0005},
      // No cover, level: K0 GS H0^2 XL / 2 at mid-length and H0/3.
      {"bare level", 3.0f, 0.0f, 1.0E30f, 0.5 * 19.0 * 2.5 * 2.5 * 3.0 / 2.0, 1.5, 2.5 / 3.0,
       0.00005},
      // Level cover Z0: GR = H0 (H0/3 + Z0) / (2 Z0 + H0).
      {"level cover", 3.0f, 0.5f, 1.0E30f, 0.5 * 19.0 / 2.0 * 2.5 * 3.0 * 3.5, 1.5,
       2.5 * (2.5 / 3.0 + 0.5) / 3.5, 0.00005},
      // A strip of no length carries nothing, whatever its run.
      {"empty strip", 0.0f, 0.5f, 1.7f, 0.0, 0.0, 0.0, 0.0},
      {"empty level strip", 0.0f, 0.5f, 1.0E30f, 0.0, 0.0, 0.0, 0.0},
      // No wing wall on side B: an empty strip with no slope run.
      {"empty strip without run", 0.0f, 0.0f, 0.0f, 0.0, 0.0, 0.0, 0.0},
  };
  const Design d = Soil(2.5f);
  for (const Case& c : cases) {
    // The outputs start out as garbage: every one of them must be written.
    Real pr(-7.0f), er(-7.0f), gr(-7.0f);
    ALFF(d, c.xl, c.z0, c.xn, pr, er, gr);
    EXPECT_NEAR(pr, c.pr, c.force_tol) << c.what;
    EXPECT_NEAR(er, c.er, 0.00005) << c.what;
    EXPECT_NEAR(gr, c.gr, 0.00005) << c.what;
  }
}

TEST(AtRestStripResultant, OnlyTheEmptyStripWithoutRunIsSpared) {
  // A strip of real length with a zero run is not guarded: the cover term
  // XL/XN is infinite and so is the force.
  const Design d = Soil(2.5f);
  Real pr, er, gr;
  ALFF(d, 1.0f, 0.0f, 0.0f, pr, er, gr);
  EXPECT_TRUE(std::isinf(pr.f()));
  EXPECT_GT(pr.f(), 0.0f);
}

}  // namespace
}  // namespace truv
