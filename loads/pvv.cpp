#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "loads/loads.hpp"
#include "loads/trial_wedge.hpp"

namespace truv {

std::array<float, 4> wheel_line_offsets() {
  return {0.0f, 1.75f, F(1.75 + 1.0), F(1.75 * 2.0 + 1.0)};
}

std::string wheel_load_refusal(const Design& d) {
  long long most = 0;
  bool settles = true;
  for (const float yw : wheel_line_offsets()) {
    const WheelLine l = wheel_line(d, yw, kWheelLineCW);
    if (l.levels > kMaxWheelLoadLevels && !l.can_saturate) {
      most = std::max(most, l.levels);
      settles = false;
    }
  }
  if (settles) return {};
  auto value = [](const Real& r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(r.f()));
    return std::string(buf);
  };
  std::string why;
  if (d.comb.MN < 0) {
    why = "MN is " + value(d.comb.MN) + ": the wing-wall top rises away from the root";
  } else if (d.com3.LW < 0) {
    why = "the wing-wall length LW is " + value(d.com3.LW);
  } else if (!std::isfinite(d.comb.PL.f())) {
    why = "the wheel load PL is not a finite number";
  } else {
    why = "the level loads of the wheel load do not fall off with depth (D = " +
          value(d.com2.D) + ", NNW = " + value(d.comb.NNW) + ", MN = " + value(d.comb.MN) + ")";
  }
  return why + ", so the wheel-load levels on the wing wall (" + std::to_string(most) +
         ", more than " + std::to_string(kMaxWheelLoadLevels) +
         ") would be summed one by one for ever; the deck is refused";
}

std::string wheel_load_budget_refusal(const Design& d) {
  long long most = 0;
  for (const float yw : wheel_line_offsets()) {
    most = std::max(most, wheel_line(d, yw, kWheelLineCW).levels);
  }
  auto value = [](const Real& r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(r.f()));
    return std::string(buf);
  };
  return "the wheel-load levels on the wing wall (" + std::to_string(most) +
         " for a wheel line) do not settle within " + std::to_string(kWheelLoadLevelSums) +
         " level sums (D = " + value(d.com2.D) + ", NNW = " + value(d.comb.NNW) +
         ", MN = " + value(d.comb.MN) + ": the wheel loads start far above the wall); the "
         "deck is refused";
}

// Forces and moment that the two wing walls pass on to the box: the earth
// thrust summed over 21 sections along each wall, plus, on side A, the
// governing wheel-load surcharge of four wheel lines; resolved with the
// wing-wall angle along and across the axis of the box.
bool PVV(Design& d) {
  const COMB& cb = d.comb;
  const Real& LW = d.com3.LW;
  const Real& WSITAR = d.com1.WSITAR;
  COM8& c8 = d.com8;

  // The step along the wing wall; the section loop reads it back from the
  // shared storage, which the wheel-load kernel later overwrites.
  d.com0.DX = LW / 20.0;

  // Earth thrust: every section carries the full step, the tip and the root
  // included.  The terms of the trial-wedge search that are the same for
  // every section are formed once.
  TrialWedges wedges;
  prepare_trial_wedges(d, wedges);

  Real FWE, MWE, x, ZW, PH, f;
  FWE = 0.0f;
  MWE = 0.0f;
  for (int i = 0; i <= 20; ++i) {
    x = static_cast<Ext>(i) * d.com0.DX;
    ZW = x / cb.MN + cb.HW1;
    // A thin cover gets the lower height allowance.
    if (d.com2.D < 0.3f) ZW = x / cb.MN + cb.HW2;
    if (wedges.usable) {
      DOATUD(d, wedges, ZW.f(), PH);
    } else {
      DOATUD(d, ZW.f(), PH);
    }
    f = PH * d.com0.DX;
    FWE = FWE + f;
    MWE = MWE + (LW - x) * f;
  }

  // Wheel loads: four wheel lines.
  const std::array<float, 4> YW = wheel_line_offsets();
  Row9 XP, FL[4], ML[4];
  long long budget = kWheelLoadLevelSums;
  for (int l = 0; l < 4; ++l) {
    EATHPWING(d, 0.0f, YW[l], kWheelLineCW, XP, FL[l], ML[l], &budget);
    if (budget < 0) return false;
  }

  // Governing wheel position, for the force and the moment independently.
  Real FWL, MWL, SF, SM;
  FWL = 0.0f;
  MWL = 0.0f;
  for (int i = 0; i < 9; ++i) {
    SF = FL[0][i] + FL[1][i] + FL[2][i] + FL[3][i];
    if (SF > FWL) FWL = SF;
    SM = ML[0][i] + ML[1][i] + ML[2][i] + ML[3][i];
    if (SM > MWL) MWL = SM;
  }

  // Side A carries the earth thrust and the wheel load.
  c8.PWAY = (FWE + FWL) * std::cos(static_cast<Ext>(WSITAR));
  c8.PWAX = (FWE + FWL) * std::sin(static_cast<Ext>(WSITAR));

  // Side B carries the earth thrust only, scaled down to nothing for
  // wing-wall angles up to 45 degrees.
  Real CB;
  CB = std::sin(static_cast<Ext>(WSITAR)) - std::cos(static_cast<Ext>(WSITAR));
  if (CB < 0) CB = 0.0f;
  c8.PWBY = FWE * CB * std::cos(static_cast<Ext>(WSITAR));
  c8.PWBX = FWE * CB * std::sin(static_cast<Ext>(WSITAR));

  c8.MW = MWE + MWL - MWE * CB;
  return true;
}

}  // namespace truv
