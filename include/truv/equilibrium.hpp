// The equilibrium check of the soil-spring system of a calculation.
#pragma once

#include <array>

namespace truv {

// How well the solved displacement terms satisfy the 6 x 6 system of the
// soil springs, evaluated in extended precision from the stored matrix,
// loads and solution.  Rows 1 to 3 are forces (kN) along x, y and z, rows 4
// to 6 moments (kN m) for the rotations SY, SI and SZ.  A relative measure
// with a zero denominator is 0 when its residual is 0 too and an infinity
// otherwise.
struct EquilibriumCheck {
  // r_i = sum_j A_ij x_j - F_i.
  std::array<long double, 6> residual{};
  // max_j |F_j|, the largest load of the system.
  long double load_scale = 0;
  // |r_i| / max_j |F_j|.
  std::array<long double, 6> relative_to_loads{};
  // |r_i| / (sum_j |A_ij x_j| + |F_i|): the residual against the size of the
  // terms that cancel in row i, so 1e-7 is single-precision rounding
  // whatever the units of the row.
  std::array<long double, 6> relative_to_row{};
};

}  // namespace truv
