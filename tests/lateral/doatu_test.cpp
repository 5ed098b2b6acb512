#include <gtest/gtest.h>

#include "lateral/lateral.hpp"

namespace truv {
namespace {

Design Soil() {
  Design d{};
  d.comb.GS = 19.0f;
  return d;
}

TEST(TriangularThrustResultant, ClosedFormCases) {
  struct Case {
    const char* what;
    float hs, bw, xn, kc;
    double pr, er, gr;
    double force_tol;
  } const cases[] = {
      // Retained height from 1.2 rising by 1 per 2.3 across a 4 m face.
      {"rising height", 1.2f, 4.0f, 2.3f, 0.33f, 56.871, 2.5291, 0.7665, 0.0005},
      // From nothing at the start: KC GS BW^3 / (6 XN^2) at 3 BW/4 and a
      // quarter of the largest height BW/XN.
      {"from nothing", 0.0f, 4.0f, 2.0f, 0.5f, 0.5 * 19.0 * 64.0 / 24.0, 3.0, 0.5, 0.00005},
      // A face of no width carries nothing.
      {"no width", 1.2f, 0.0f, 2.3f, 0.33f, 0.0, 0.0, 0.0, 0.0},
  };
  const Design d = Soil();
  for (const Case& c : cases) {
    Real pr(-7.0f), er(-7.0f), gr(-7.0f);
    DOATU(d, c.hs, c.bw, c.xn, pr, er, gr, c.kc);
    EXPECT_NEAR(pr, c.pr, c.force_tol) << c.what;
    EXPECT_NEAR(er, c.er, 0.00005) << c.what;
    EXPECT_NEAR(gr, c.gr, 0.00005) << c.what;
  }
}

TEST(TriangularThrustResultant, NearlyLevelFaceActsAtMidWidthAndAThirdUp) {
  // With a very long run the height is practically HS all across: the
  // Rankine thrust KC GS HS^2 / 2 per metre.
  const Design d = Soil();
  Real pr, er, gr;
  DOATU(d, 3.0f, 6.0f, 1.0E10f, pr, er, gr, 0.5f);
  EXPECT_NEAR(pr, 0.5 * 19.0 * 9.0 / 2.0 * 6.0, 0.005);
  EXPECT_NEAR(er, 3.0, 0.00005);
  EXPECT_NEAR(gr, 1.0, 0.00005);
}

}  // namespace
}  // namespace truv
