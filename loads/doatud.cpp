#include <algorithm>
#include <cmath>
#include <limits>

#include "loads/loads.hpp"
#include "loads/trial_wedge.hpp"

namespace truv {

// Trial-wedge (Coulomb) thrust on a wing-wall section of height ZW.  The
// ground rises from the top of the wall with the embankment slope (run NN per
// metre of rise) up to the cover D above the top and is level beyond.  Trial
// planes through the heel, at the angle omega to the vertical, are tried in
// steps of 0.01 rad; the largest horizontal thrust governs.
void DOATUD(const Design& d, float ZW, Real& PH) {
  const COMB& cb = d.comb;
  const Real& PHAIR = d.com1.PHAIR;
  const Real& D = d.com2.D;

  Real PHMAX;
  PHMAX = 0.0f;
  const int N = INT(cb.PI / 2.0 / 0.01f + 1.0);
  Real omega, X, A, B, W, psi, P;
  for (int k = 1; k <= N; ++k) {
    omega = static_cast<Ext>(k - 1) * 0.01f;
    // A plane as flat as the slope never meets it, and beyond the friction
    // angle the wedge no longer pushes on the wall: stop the search.
    if (std::tan(static_cast<Ext>(omega)) > cb.NN || cb.PI / 2.0 - omega - PHAIR <= 0) break;

    // Horizontal distance from the wall to where the plane meets the slope.
    X = -std::tan(static_cast<Ext>(omega)) * ZW / (std::tan(static_cast<Ext>(omega)) / cb.NN - 1.0);
    if (D * cb.NN > X) {
      // The plane reaches the ground on the slope.
      A = (X / cb.NN + ZW) * X / 2.0;
      B = X * X / cb.NN / 2.0;
    } else {
      // The plane reaches the level ground above the crest.
      A = (D + ZW) * (D + ZW) * std::tan(static_cast<Ext>(omega)) / 2.0;
      B = D * D * cb.NN / 2.0;
    }
    W = (A - B) * cb.GS;

    // Horizontal thrust with a wall friction of a third of the friction angle.
    psi = cb.PI / 2.0 - omega - PHAIR;
    P = std::tan(static_cast<Ext>(psi)) * W /
        (std::tan(static_cast<Ext>(PHAIR) / 3.0) * std::tan(static_cast<Ext>(psi)) + 1.0);
    if (P > PHMAX) PHMAX = P;
  }
  PH = PHMAX;
}

// The terms of the search that depend only on PI and PHAIR, for the planes
// the friction angle allows (PI/2 - omega - PHAIR > 0): psi and, for the
// bounds, its tangent in double precision.
struct FrictionTerms {
  Real PI, PHAIR;
  Ext tan_third = 0;
  int planes = 0;
  Real psi[TrialWedges::kMaxTrials];
  double tan_psi_d[TrialWedges::kMaxTrials];
  // tan psi and tan(PHAIR/3) tan psi + 1, as the search forms them.
  Ext tan_psi[TrialWedges::kMaxTrials];
  Ext p_denominator[TrialWedges::kMaxTrials];
};

namespace {

// The trial angles omega = (k - 1) 0.01, their tangents and half tangents
// are the same for every deck: formed once, on first use, and only read
// afterwards.
struct TrialAngles {
  Real omega[TrialWedges::kMaxTrials];
  Ext tan_omega[TrialWedges::kMaxTrials];
  double tan_omega_d[TrialWedges::kMaxTrials];
};

const TrialAngles& trial_angles() {
  static const TrialAngles angles = [] {
    TrialAngles a{};
    for (int k = 1; k <= TrialWedges::kMaxTrials; ++k) {
      a.omega[k - 1] = static_cast<Ext>(k - 1) * 0.01f;
      a.tan_omega[k - 1] = std::tan(static_cast<Ext>(a.omega[k - 1]));
      a.tan_omega_d[k - 1] = static_cast<double>(a.tan_omega[k - 1]);
    }
    return a;
  }();
  return angles;
}

// The planes of the search for PI, as the search counts them.
int plane_count(const Real& PI) { return INT(PI / 2.0 / 0.01f + 1.0); }

// The friction angle nearly every run has (the built-in one, 30 degrees).
// Its friction terms are formed once; any other angle forms its own, so the
// value only decides which decks get the shortcut, never a result.
constexpr float kUsualFrictionAngle = 30.0f;

// The friction terms of the usual friction angle, PHAIR = 30/180 PI: formed
// once, on first use, and only read afterwards.
const FrictionTerms& builtin_friction() {
  static const FrictionTerms terms = [] {
    FrictionTerms t{};
    t.PI = 3.14159f;
    // As the driver forms it.
    const Real PHAI(kUsualFrictionAngle);
    t.PHAIR = PHAI / 180.0 * t.PI;
    const TrialAngles& angles = trial_angles();
    t.tan_third = std::tan(static_cast<Ext>(t.PHAIR) / 3.0);
    const int N = std::min(plane_count(t.PI), TrialWedges::kMaxTrials);
    for (int k = 1; k <= N; ++k) {
      const Real& omega = angles.omega[k - 1];
      if (t.PI / 2.0 - omega - t.PHAIR <= 0) break;
      const int i = t.planes++;
      t.psi[i] = t.PI / 2.0 - omega - t.PHAIR;
      t.tan_psi_d[i] = std::tan(static_cast<double>(t.psi[i].f()));
      t.tan_psi[i] = std::tan(static_cast<Ext>(t.psi[i]));
      t.p_denominator[i] = t.tan_third * t.tan_psi[i] + 1.0;
    }
    return t;
  }();
  return terms;
}

// Relative error of one stored value against the exact value of its
// formula: the rounding to single precision and the few extended-precision
// roundings before it.
constexpr double kStored = 0x1p-24 + 0x1p-60;
// The margin of a bound.  The stored-value errors, their products and the
// double-precision evaluation of the bound itself (below 1e-14 relative) sum
// to less than 1.02 kStored per unit of size; twice kStored leaves room to
// spare, at the cost of a few more planes evaluated in full.
constexpr double kMargin = 2.0 * kStored;
// Absolute room for a stored value that falls below the normal range.
constexpr double kTiny = 1e-28;

// Trial plane i of the search on a section of height ZW, exactly as the
// search forms it; rise2 is (D + ZW)^2.
Real trial_thrust(const Design& d, TrialWedges& w, int i, float ZW, Ext rise2) {
  const COMB& cb = d.comb;
  const Ext tan_omega = trial_angles().tan_omega[i];
  Ext tan_psi, p_denominator;
  if (w.shared != nullptr) {
    // The usual friction angle: the same for every deck, formed once.
    tan_psi = w.shared->tan_psi[i];
    p_denominator = w.shared->p_denominator[i];
  } else {
    if (!w.have_tan_psi[i]) {
      w.tan_psi[i] = std::tan(static_cast<Ext>(w.psi[i]));
      w.p_denominator[i] = w.tan_third * w.tan_psi[i] + 1.0;
      w.have_tan_psi[i] = true;
    }
    tan_psi = w.tan_psi[i];
    p_denominator = w.p_denominator[i];
  }
  Real X, A, B, W, P;
  X = -tan_omega * ZW / w.x_denominator[i];
  if (w.d_nn > X) {
    A = (X / cb.NN + ZW) * X / 2.0;
    B = X * X / cb.NN / 2.0;
  } else {
    A = rise2 * tan_omega / 2.0;
    B = w.b_level;
  }
  W = (A - B) * cb.GS;
  P = tan_psi * W / p_denominator;
  return P;
}

}  // namespace

void prepare_trial_wedges(const Design& d, TrialWedges& w) {
  const COMB& cb = d.comb;
  const Real& PHAIR = d.com1.PHAIR;
  const Real& D = d.com2.D;

  const int N = plane_count(cb.PI);
  w.usable = N <= TrialWedges::kMaxTrials;
  w.trials = 0;
  w.blocks = 0;
  w.governing = -1;
  w.bounded = false;
  if (!w.usable) return;

  const TrialAngles& angles = trial_angles();
  const FrictionTerms& builtin = builtin_friction();
  w.shared = cb.PI.bits() == builtin.PI.bits() && PHAIR.bits() == builtin.PHAIR.bits()
                 ? &builtin
                 : nullptr;
  w.d_nn = D * cb.NN;
  w.b_level = D * D * cb.NN / 2.0;
  if (w.shared != nullptr) {
    // The search ends where tan omega first exceeds NN, or where the
    // friction angle ends it.
    w.tan_third = w.shared->tan_third;
    for (int k = 1; k <= w.shared->planes; ++k) {
      const Ext tan_omega = angles.tan_omega[k - 1];
      if (tan_omega > cb.NN) break;
      const int i = w.trials++;
      w.x_denominator[i] = tan_omega / cb.NN - 1.0;
      w.have_tan_psi[i] = false;
    }
  } else {
    w.tan_third = std::tan(static_cast<Ext>(PHAIR) / 3.0);
    for (int k = 1; k <= N; ++k) {
      const Real& omega = angles.omega[k - 1];
      const Ext tan_omega = angles.tan_omega[k - 1];
      if (tan_omega > cb.NN || cb.PI / 2.0 - omega - PHAIR <= 0) break;
      const int i = w.trials++;
      w.x_denominator[i] = tan_omega / cb.NN - 1.0;
      w.psi[i] = cb.PI / 2.0 - omega - PHAIR;
      w.have_tan_psi[i] = false;
    }
  }

  // The bounds hold for decks of ordinary size; a slope, cover and soil
  // weight far outside it, or a negative friction angle, are evaluated in
  // full.
  const double nn = cb.NN.f(), cover = D.f(), gs = cb.GS.f();
  const double tan_third = static_cast<double>(w.tan_third);
  w.bounded = nn >= 1e-3 && nn <= 1e3 && std::fabs(cover) <= 1e4 && std::fabs(gs) >= 1e-3 &&
              std::fabs(gs) <= 1e4 && tan_third >= 0 && tan_third <= 1e6;
  if (!w.bounded) return;
  w.d = cover;
  w.d_nn_d = cover * nn;  // exact, like D NN
  w.b_level_d = w.b_level.f();
  for (int i = 0; i < w.trials; ++i) {
    const double tan_omega = angles.tan_omega_d[i];
    const double tan_psi = w.shared != nullptr ? w.shared->tan_psi_d[i]
                                               : std::tan(static_cast<double>(w.psi[i].f()));
    const double xf = -tan_omega / static_cast<double>(w.x_denominator[i]);
    // With tan psi >= 0 and tan(PHAIR/3) >= 0 the denominator is at least 1.
    const double g = tan_psi * gs / (tan_third * tan_psi + 1.0);
    const double ax = std::fabs(xf), ag = std::fabs(g);
    // A + B of a plane on the slope over ZW^2, and the size of all terms of
    // its thrust over ZW^2.
    const double ab = (ax / nn + 1.0) * ax * 0.5 + xf * xf / nn * 0.5;
    const double size = ag * (ax + ab) + ag * ax * 0.5;
    const bool can_bound = tan_psi >= 0 && ax <= 1e12 && (xf == 0 || ax >= 1e-3) &&
                           ag <= 1e12 && ab <= 1e20 && size <= 1e22;
    w.x_factor[i] = can_bound ? xf : std::nan("");
    w.slope_thrust[i] = g * xf * 0.5;
    w.slope_margin[i] = kMargin * size;
    w.thrust_factor[i] = g;
  }
  for (int first = 0; first < w.trials; first += TrialWedges::kBlock) {
    const int k = w.blocks++;
    const int end = std::min(first + TrialWedges::kBlock, w.trials);
    bool bounded = true, positive = true;
    double x_min = w.x_factor[first], x_max = x_min, st = w.slope_thrust[first];
    double sm = w.slope_margin[first], g = w.thrust_factor[first], t = angles.tan_omega_d[first];
    for (int i = first; i < end; ++i) {
      bounded = bounded && !std::isnan(w.x_factor[i]);
      positive = positive && w.x_factor[i] >= 0 && w.thrust_factor[i] >= 0;
      x_min = std::min(x_min, w.x_factor[i]);
      x_max = std::max(x_max, w.x_factor[i]);
      st = std::max(st, w.slope_thrust[i]);
      sm = std::max(sm, w.slope_margin[i]);
      g = std::max(g, w.thrust_factor[i]);
      t = std::max(t, angles.tan_omega_d[i]);
    }
    w.block_bounded[k] = bounded;
    w.block_positive[k] = positive;
    w.block_x_min[k] = x_min;
    w.block_x_max[k] = x_max;
    w.block_slope_thrust[k] = st;
    w.block_slope_margin[k] = sm;
    w.block_thrust_factor[k] = g;
    w.block_tan_omega[k] = t;
  }
}

namespace {

// True when no plane of block k (every plane of it bounded, ZW > 0) has an
// upper bound, as the bounding pass forms it, at or above `lowest`, or
// above 0: then the pass would evaluate none of them.  Each bound is formed
// with roundings that are monotonic in its inputs, so the block's largest
// inputs give a bound that is at least each plane's.
//
// On the slope (D NN > x + kMargin |x| for every plane): x = x_factor ZW is
// at most X = x_max ZW, and kMargin |x| at most kMargin max(|x_min ZW|, X),
// so D NN > X + that side is the test for the whole block, and the bound
// slope_thrust ZW^2 + (slope_margin ZW^2 + kTiny) is at most the same with
// the block's largest slope_thrust and slope_margin.
//
// On the level ground (D NN < x - kMargin x, all x_factor >= 0): x - side
// is at least x_min ZW (1 - 2 kMargin) with every rounding, which D NN must
// stay below.  With 0 <= g <= g_max and 0 <= a = (D + ZW)^2 tan omega / 2
// <= a_max, the bound g (a - b) + kMargin g (|a| + 2 |a - b|) + kTiny is at
// most g_max max(a_max - b, 0) + kMargin g_max (3 a_max + 2 |b|) + kTiny
// before its few roundings, which the factor 1 + 1e-12 and a second kTiny
// cover.
bool block_below(const TrialWedges& w, int k, double zw, double zw2, double rise2_d, double b,
                 double lowest) {
  const double x_lo = w.block_x_min[k] * zw;
  const double x_hi = w.block_x_max[k] * zw;
  double upper;
  if (w.d_nn_d > x_hi + kMargin * std::max(std::fabs(x_lo), std::fabs(x_hi))) {
    upper = w.block_slope_thrust[k] * zw2 + (w.block_slope_margin[k] * zw2 + kTiny);
  } else if (w.block_positive[k] && w.d_nn_d < x_lo * (1.0 - 3.0 * kMargin)) {
    const double a = rise2_d * w.block_tan_omega[k] * 0.5;
    const double g = w.block_thrust_factor[k];
    upper = (g * std::max(a - b, 0.0) + kMargin * g * (3.0 * a + 2.0 * std::fabs(b))) * (1.0 + 1e-12) +
            2.0 * kTiny;
  } else {
    return false;
  }
  return upper < lowest || upper <= 0;
}

}  // namespace

// The thrust of each plane in closed form, with X = x_factor ZW.  A plane
// that meets the slope has A - B = ZW X / 2 exactly, whatever the stored X
// is; one that meets the level ground has A = (D + ZW)^2 tan omega / 2 and
// the fixed B.  The stored X, A, B, W and P each carry one rounding of at
// most kStored of the value formed; in W = (A - B) GS the roundings of A and
// B count with their own size, not with that of A - B.  The margin e of a
// plane adds them all up, so the stored thrust lies within p -+ e.
void DOATUD(const Design& d, TrialWedges& w, float ZW, Real& PH) {
  const Real& D = d.com2.D;
  // (D + ZW)^2 of the planes that reach the level ground.
  const Ext rise2 = (D + ZW) * (D + ZW);

  Real PHMAX, P;
  PHMAX = 0.0f;
  const double zw = ZW;
  const double azw = std::fabs(zw);
  if (!w.bounded || !(zw == 0 || (azw >= 1e-4 && azw <= 1e4))) {
    for (int i = 0; i < w.trials; ++i) {
      P = trial_thrust(d, w, i, ZW, rise2);
      if (P > PHMAX) PHMAX = P;
    }
    PH = PHMAX;
    return;
  }

  const double zw2 = zw * zw;
  const double rise2_d = (w.d + zw) * (w.d + zw);
  const double b = w.b_level_d;
  const TrialAngles& angles = trial_angles();
  // The bounds of plane i: false when the pass cannot bound it.
  auto bound = [&](int i, double& upper, double& lower) {
    const double x = w.x_factor[i] * zw;
    // The stored X lies within kStored |X| of x: the side of the crest it
    // falls on must be certain.
    const double side = kMargin * std::fabs(x);
    double p, e;
    if (w.d_nn_d > x + side) {
      p = w.slope_thrust[i] * zw2;
      e = w.slope_margin[i] * zw2 + kTiny;
    } else if (w.d_nn_d < x - side) {
      const double a = rise2_d * angles.tan_omega_d[i] * 0.5;
      const double g = w.thrust_factor[i];
      p = g * (a - b);
      // |p| is |g| |a - b|.
      e = kMargin * std::fabs(g) * (std::fabs(a) + 2.0 * std::fabs(a - b)) + kTiny;
    } else {
      return false;
    }
    upper = p + e;
    lower = p - e;
    return true;
  };
  // The governing thrust does not depend on the order of the planes: a
  // later plane replaces it only when strictly larger, equal positive
  // thrusts are the same word, and a NaN never governs.  Whatever lower
  // bound `lowest` is used, every plane that can govern reaches it.
  int governing = -1;
  auto evaluate = [&](int i) {
    P = trial_thrust(d, w, i, ZW, rise2);
    if (P > PHMAX) {
      PHMAX = P;
      governing = i;
    }
  };

  if (w.governing >= 0 && w.governing < w.trials && zw > 0) {
    // The plane that governed the section before first: its thrust is a
    // lower bound of the governing one, and so is the largest lower bound
    // of any planes bounded so far.
    evaluate(w.governing);
    double lowest = PHMAX.f();
    for (int k = 0; k < w.blocks; ++k) {
      if (w.block_bounded[k] && block_below(w, k, zw, zw2, rise2_d, b, lowest)) continue;
      const int end = std::min((k + 1) * TrialWedges::kBlock, w.trials);
      for (int i = k * TrialWedges::kBlock; i < end; ++i) {
        double upper, lower;
        if (!bound(i, upper, lower)) {
          evaluate(i);
        } else {
          lowest = std::max(lowest, lower);
          if (upper >= lowest && upper > 0) evaluate(i);
        }
        lowest = std::max(lowest, static_cast<double>(PHMAX.f()));
      }
    }
  } else {
    // First pass: an upper bound of each plane's thrust (infinite where the
    // pass cannot tell), and the largest lower bound; second pass: the
    // planes that may govern, exactly as written.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double upper[TrialWedges::kMaxTrials];
    double lowest = 0;
    for (int i = 0; i < w.trials; ++i) {
      double lower;
      if (bound(i, upper[i], lower)) {
        lowest = std::max(lowest, lower);
      } else {
        upper[i] = kInf;
      }
    }
    for (int i = 0; i < w.trials; ++i) {
      if (upper[i] >= lowest && upper[i] > 0) evaluate(i);
    }
  }
  w.governing = governing;
  PH = PHMAX;
}

}  // namespace truv
