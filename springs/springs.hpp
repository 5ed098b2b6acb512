#pragma once

#include <array>

#include "core/blocks.hpp"

namespace truv {

// A system of order up to 6: A stored by columns with a column height of 6,
// element (i, j) (1-based) at index (i - 1) + 6 (j - 1).
using Matrix6 = std::array<Real, 36>;
using Vector6 = std::array<Real, 6>;

// Gaussian elimination with partial pivoting.  The order n is truncated to
// an integer; A and b are destroyed, the solution goes to x.
void SIZE(float n, Matrix6& A, Vector6& b, Vector6& x);

// The assembled compatibility system, kept for an equilibrium check: the
// matrix and loads as they stood before the solver destroyed them, and the
// solution (DX, DY, DZ, SY, SI, SZ).
struct SpringSystem {
  Matrix6 A{};
  Vector6 F{};
  Vector6 X{};
  // The side-wall forces PA1 and PB1 the loads were formed from, before the
  // distribution stage replaces them with its section resultants.
  Real PA1{};
  Real PB1{};
};

// Rigid-body displacement of the box on soil springs, the bottom-slab
// reactions, RSH and EQIVM.  K1 is neither read nor written.  When `keep` is
// given, the assembled system and its solution are copied there.
void LIVWING(Design& d, Real& RSH, Real& EQIVM, Real& K1, SpringSystem* keep = nullptr);

}  // namespace truv
