/*
 * Runs TRUV76 for covers from none to 20 times the width B0, past the peak and below zero, and
 * compares the coefficient it writes.
 */
#include <gtest/gtest.h>

#include "loads/loads.hpp"

namespace truv {
namespace {

TEST(DispersionCoefficient, GrowsWithCoverOverWidthAndIsNeverBounded) {
  Design d{};
  d.com2.B0 = 6.0f;
  struct Case {
    const char* what;
    float hm;
    double alf;
  } const cases[] = {
      {"no cover", 0.0f, 1.0},
      {"cover B0", 6.0f, 1.1927},
      {"cover 5 B0", 30.0f, 1.6775},
      {"cover 10 B0", 60.0f, 1.6400},
      // Peak at r = 0.207 / (2 * 0.0143).
      {"peak", 6.0f * 0.207f / 0.0286f, 1.7491},
      // Back to 1 at r = 0.207 / 0.0143, negative beyond: applied unchanged.
      {"back to one", 6.0f * 0.207f / 0.0143f, 1.0},
      {"cover 20 B0", 120.0f, 1.0 + 0.207 * 20.0 - 0.0143 * 400.0},
  };
  for (const Case& c : cases) {
    // The start value -7 matches no expected result, so a call that leaves alf unwritten fails.
    Real alf(-7.0f);
    TRUV76(d, alf, c.hm);
    EXPECT_NEAR(alf, c.alf, 0.00005) << c.what;
  }
}

}  // namespace
}  // namespace truv
