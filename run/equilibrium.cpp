#include "run/equilibrium.hpp"

#include <cmath>

namespace truv {

namespace {

Ext relative(Ext residual, Ext scale) {
  const Ext r = std::fabs(residual);
  if (scale == 0) return r == 0 ? Ext(0) : INFINITY;
  return r / scale;
}

}  // namespace

EquilibriumCheck equilibrium_check(const SpringSystem& s) {
  EquilibriumCheck c;
  for (int i = 0; i < 6; ++i) c.load_scale = std::fmax(c.load_scale, std::fabs(static_cast<Ext>(s.F[i])));
  // fmax drops a NaN load; a NaN anywhere must show in the scale.
  for (int i = 0; i < 6; ++i) {
    if (std::isnan(static_cast<Ext>(s.F[i]))) c.load_scale = NAN;
  }
  for (int i = 0; i < 6; ++i) {
    Ext sum = 0;
    Ext size = std::fabs(static_cast<Ext>(s.F[i]));
    for (int j = 0; j < 6; ++j) {
      // A product of two floats is exact in extended precision.
      const Ext term = static_cast<Ext>(s.A[i + 6 * j]) * static_cast<Ext>(s.X[j]);
      sum += term;
      size += std::fabs(term);
    }
    c.residual[i] = sum - static_cast<Ext>(s.F[i]);
    c.relative_to_loads[i] = relative(c.residual[i], c.load_scale);
    c.relative_to_row[i] = relative(c.residual[i], size);
  }
  return c;
}

}  // namespace truv
