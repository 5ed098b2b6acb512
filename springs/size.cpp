#include <cmath>

#include "springs/springs.hpp"

namespace truv {

namespace {

// Element (i, j), 1-based, of a matrix stored by columns of height 6.
inline Real& at(Matrix6& A, int i, int j) { return A[(i - 1) + 6 * (j - 1)]; }

}  // namespace

void SIZE(float n, Matrix6& A, Vector6& b, Vector6& x) {
  const int N = INT(n);
  const int K = INT(static_cast<Ext>(n) - 1.0);

  for (int k = 1; k <= K; ++k) {
    // Partial pivoting: the first row of largest magnitude in column k.  The
    // strict test keeps the earlier row on a tie, and a NaN never wins.
    int p = k;
    Real m;
    m = std::fabs(static_cast<Ext>(at(A, k, k)));
    for (int i = k + 1; i <= N; ++i) {
      if (std::fabs(static_cast<Ext>(at(A, i, k))) > m) {
        m = std::fabs(static_cast<Ext>(at(A, i, k)));
        p = i;
      }
    }

    // Columns left of k are finished with and are not exchanged.
    if (p != k) {
      for (int j = k; j <= N; ++j) {
        const Real t = at(A, p, j);
        at(A, p, j) = at(A, k, j);
        at(A, k, j) = t;
      }
      const Real t = b[k - 1];
      b[k - 1] = b[p - 1];
      b[p - 1] = t;
    }

    // Scale the pivot row; its diagonal keeps the pivot, which back
    // substitution then treats as 1.
    Real dk;
    dk = at(A, k, k);
    for (int j = k + 1; j <= N; ++j) at(A, k, j) = at(A, k, j) / dk;
    b[k - 1] = b[k - 1] / dk;

    // Eliminate below the pivot.  The entries of column k below the diagonal
    // are never read again and are left as they are.
    for (int i = k + 1; i <= N; ++i) {
      Real f;
      f = at(A, i, k);
      for (int j = k + 1; j <= N; ++j) at(A, i, j) = at(A, i, j) - at(A, k, j) * f;
      b[i - 1] = b[i - 1] - f * b[k - 1];
    }
  }

  // The last row was not scaled: divide its pivot out here.
  x[N - 1] = b[N - 1] / at(A, N, N);
  for (int k = N - 1; k >= 1; --k) {
    Real s;
    s = 0.0;
    for (int j = k + 1; j <= N; ++j) s = at(A, k, j) * x[j - 1] + s;
    x[k - 1] = b[k - 1] - s;
  }
}

}  // namespace truv
