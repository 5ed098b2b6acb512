#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "springs/springs.hpp"

namespace truv {
namespace {

// Builds a column-major matrix of column height 6 from rows given row by row.
Matrix6 ByRows(int n, std::initializer_list<float> rows) {
  Matrix6 A{};
  int k = 0;
  for (float v : rows) {
    const int i = k / n, j = k % n;
    A[i + 6 * j] = Real(v);
    ++k;
  }
  return A;
}

Vector6 Vec(std::initializer_list<float> v) {
  Vector6 b{};
  int k = 0;
  for (float e : v) b[k++] = Real(e);
  return b;
}

float At(const Matrix6& A, int i, int j) { return A[(i - 1) + 6 * (j - 1)].f(); }

TEST(LinearSolver, OrderOneIsASingleDivision) {
  struct Case {
    float n;
    float a, b, x;
  } const cases[] = {
      {1.0f, 4.0f, 3.0f, 0.75f},
      {1.9f, -8.0f, 2.0f, -0.25f},  // the order is truncated
  };
  for (const Case& c : cases) {
    Matrix6 A{};
    A[0] = Real(c.a);
    Vector6 b = Vec({c.b}), x{};
    SIZE(c.n, A, b, x);
    EXPECT_EQ(x[0].f(), c.x) << "n = " << c.n;
  }
}

TEST(LinearSolver, WithoutInterchangeLeavesTheNormalisedRightHandSide) {
  // Every diagonal is the largest in its column from the diagonal down, so
  // the rows stay in place.  Worked by hand in exact binary fractions:
  // b1 = 8/4, b2 = (15 - 2*2)/4, b3 = 11 - 1*2.75, A33 = 3 - 0.25*1.
  Matrix6 A = ByRows(3, {4, 2, 0,
                         2, 5, 1,
                         0, 1, 3});
  Vector6 b = Vec({8, 15, 11}), x{};
  SIZE(3.0f, A, b, x);

  EXPECT_EQ(x[0].f(), 1.0f);
  EXPECT_EQ(x[1].f(), 2.0f);
  EXPECT_EQ(x[2].f(), 3.0f);
  EXPECT_EQ(b[0].f(), 2.0f);
  EXPECT_EQ(b[1].f(), 2.75f);
  EXPECT_EQ(b[2].f(), 8.25f);  // the last row is never normalised
  EXPECT_EQ(At(A, 1, 1), 4.0f);   // pivots keep their values
  EXPECT_EQ(At(A, 2, 2), 4.0f);
  EXPECT_EQ(At(A, 3, 3), 2.75f);
  EXPECT_EQ(At(A, 1, 2), 0.5f);   // normalised pivot rows
  EXPECT_EQ(At(A, 2, 3), 0.25f);
  EXPECT_EQ(At(A, 2, 1), 2.0f);   // the sub-diagonal is left as it was
  EXPECT_EQ(At(A, 3, 2), 1.0f);
}

TEST(LinearSolver, EarlierRowKeepsThePivotOnATieOrANaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float a21;
  } const cases[] = {
      {"equal magnitude", -2.0f},
      {"NaN candidate", nan},
  };
  for (const Case& c : cases) {
    Matrix6 A = ByRows(2, {2, 1,
                           c.a21, 3});
    Vector6 b = Vec({3, 1}), x{};
    SIZE(2.0f, A, b, x);
    // Row 1 stayed the pivot row: it was normalised by 2 in place.
    EXPECT_EQ(At(A, 1, 1), 2.0f) << c.what;
    EXPECT_EQ(At(A, 1, 2), 0.5f) << c.what;
    EXPECT_EQ(b[0].f(), 1.5f) << c.what;
  }
  // The tie solves to (1, 1): A22 = 3 + 0.5*2 = 4, b2 = 1 + 2*1.5 = 4.
  Matrix6 A = ByRows(2, {2, 1, -2, 3});
  Vector6 b = Vec({3, 1}), x{};
  SIZE(2.0f, A, b, x);
  EXPECT_EQ(x[0].f(), 1.0f);
  EXPECT_EQ(x[1].f(), 1.0f);
}

TEST(LinearSolver, SymmetricSixBySixNeedingInterchangesSolvesExactly) {
  // A zero first diagonal forces an interchange, and the largest entry of
  // column 1 (3) lies in row 4.  The system was built from x = (1, -2, 3,
  // -1, 2, 1); its determinant is -2791.
  Matrix6 A = ByRows(6, {0, 2, 0, 3, 1, 0,
                         2, 1, 4, 0, 2, 1,
                         0, 4, 2, 1, 0, 5,
                         3, 0, 1, 2, 6, 1,
                         1, 2, 0, 6, 1, 2,
                         0, 1, 5, 1, 2, 3});
  Vector6 b = Vec({-5, 17, 2, 17, -5, 19}), x{};
  SIZE(6.0f, A, b, x);

  const float expected[6] = {1, -2, 3, -1, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[i].f(), expected[i], 2e-5) << "x" << i + 1;
  // Step 1 brought row 4 up: its entry 3 is the first pivot and its
  // right-hand side 17 was normalised by it.
  EXPECT_EQ(At(A, 1, 1), 3.0f);
  EXPECT_EQ(b[0].f(), Real(17.0f / 3.0f).f());
}

TEST(LinearSolver, ZeroPivotGivesNonFiniteSolutionSilently) {
  struct Case {
    const char* what;
    Matrix6 A;
  } const cases[] = {
      {"zero column", ByRows(3, {1, 0, 1,
                                 2, 0, 1,
                                 1, 0, 3})},
      {"zero row", ByRows(3, {1, 2, 1,
                              2, 1, 1,
                              0, 0, 0})},
  };
  for (const Case& c : cases) {
    Matrix6 A = c.A;
    Vector6 b = Vec({1, 2, 3}), x{};
    SIZE(3.0f, A, b, x);
    bool non_finite = false;
    for (int i = 0; i < 3; ++i) non_finite = non_finite || !std::isfinite(x[i].f());
    EXPECT_TRUE(non_finite) << c.what;
  }
}

TEST(LinearSolver, OrderSixRunsFiveEliminationSteps) {
  // A diagonal system shows which rows were normalised: the five elimination
  // steps scale b1..b5, the sixth row only meets its pivot in the solution.
  struct Case {
    float n;
    int rows;  // order after truncation
  } const cases[] = {{6.0f, 6}, {6.9f, 6}, {5.99f, 5}};
  for (const Case& c : cases) {
    Matrix6 A{};
    for (int k = 1; k <= 6; ++k) A[(k - 1) * 7] = Real(2.0f);
    Vector6 b = Vec({2, 4, 6, 8, 10, 12});
    Vector6 x = Vec({-1, -1, -1, -1, -1, -1});
    SIZE(c.n, A, b, x);
    for (int k = 1; k <= 6; ++k) {
      const bool solved = k <= c.rows;
      EXPECT_EQ(x[k - 1].f(), solved ? static_cast<float>(k) : -1.0f) << "n " << c.n << " x" << k;
      const bool scaled = k < c.rows;
      EXPECT_EQ(b[k - 1].f(), scaled ? static_cast<float>(k) : 2.0f * k)
          << "n " << c.n << " b" << k;
    }
  }
}

}  // namespace
}  // namespace truv
