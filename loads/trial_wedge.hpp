// The trial-wedge search of DOATUD, prepared once for all sections of a wing
// wall, and run so that only the trial planes that can govern are evaluated
// in full.
//
// Everything the search forms from the trial angle, NN, PHAIR and D (the
// tangents of omega and psi and the two denominators) does not depend on the
// section height; it is formed here with exactly the operations of the
// search and kept at extended precision, so the values the search stores
// are the ones it stores when it forms them itself.
//
// A section bounds the thrust of every trial plane from closed forms in
// double precision, with a rigorous margin for the roundings of the stored
// values, and evaluates exactly as written only the planes whose upper bound
// reaches a lower bound of the governing thrust (and any plane it cannot
// bound).  The others cannot exceed the governing thrust, so PH is the same,
// bit for bit.  The first section takes two passes (the bounds, then the
// planes that reach the largest lower bound of all); a later one starts
// from the thrust of the plane that governed the section before, and skips
// whole blocks of planes whose common upper bound stays below it.
#pragma once

#include "core/blocks.hpp"

namespace truv {

// The terms that depend only on PI and PHAIR (doatud.cpp).
struct FrictionTerms;

struct TrialWedges {
  // INT(PI/2/0.01 + 1) with PI = 3.14159.
  static constexpr int kMaxTrials = 158;

  // False when the search would try more planes than kMaxTrials (a PI other
  // than the driver's); DOATUD must then run as written.
  bool usable = false;
  // Planes tried before the search ends (tan omega > NN, or psi <= 0).
  int trials = 0;
  Ext d_nn = 0;        // D NN: the crest height times the slope
  Real b_level;        // B of a plane that meets the level ground: D D NN / 2
  Ext tan_third = 0;   // tan(PHAIR / 3), the wall friction
  Ext x_denominator[kMaxTrials];  // tan omega / NN - 1

  // psi = PI/2 - omega - PHAIR: shared by every deck with the built-in
  // friction angle, otherwise formed here.  tan psi and
  // tan(PHAIR/3) tan psi + 1 are formed when a plane is first evaluated in
  // full.
  const FrictionTerms* shared = nullptr;
  Real psi[kMaxTrials];
  Ext tan_psi[kMaxTrials];
  Ext p_denominator[kMaxTrials];
  bool have_tan_psi[kMaxTrials];

  // The bounding pass: false when the deck lies outside the range in which
  // its margins hold, and every plane is then evaluated in full.
  bool bounded = false;
  double d = 0, d_nn_d = 0, b_level_d = 0;
  // Per plane, in double precision: X = x_factor ZW (NaN for a plane the
  // pass cannot bound); a plane that meets the slope has the thrust
  // slope_thrust ZW^2 within slope_margin ZW^2; one that meets the level
  // ground has the thrust thrust_factor (A - B) with A = (D + ZW)^2
  // tan omega / 2.
  double x_factor[kMaxTrials];
  double slope_thrust[kMaxTrials];
  double slope_margin[kMaxTrials];
  double thrust_factor[kMaxTrials];

  // Blocks of kBlock consecutive planes, for skipping a whole block at once
  // (see DOATUD): whether every plane of it can be bounded, and whether its
  // x_factor and thrust_factor are all at least 0; the least and largest
  // x_factor, the largest slope_thrust, slope_margin, thrust_factor and
  // tan omega of its planes.
  static constexpr int kBlock = 8;
  static constexpr int kMaxBlocks = (kMaxTrials + kBlock - 1) / kBlock;
  int blocks = 0;
  bool block_bounded[kMaxBlocks];
  bool block_positive[kMaxBlocks];
  double block_x_min[kMaxBlocks], block_x_max[kMaxBlocks];
  double block_slope_thrust[kMaxBlocks], block_slope_margin[kMaxBlocks];
  double block_thrust_factor[kMaxBlocks], block_tan_omega[kMaxBlocks];

  // The plane that governed the last section searched (-1 before the
  // first): the governing plane moves little from one section to the next,
  // so its thrust, evaluated first, is a lower bound close to the final one.
  int governing = -1;
};

// Forms the terms of the search from PI, PHAIR, NN, D and GS.
void prepare_trial_wedges(const Design& d, TrialWedges& w);

// DOATUD(d, ZW, PH) on the prepared terms (which must be usable): the same
// PH, bit for bit.  Fills in tan psi of the planes it evaluates in full.
void DOATUD(const Design& d, TrialWedges& w, float ZW, Real& PH);

}  // namespace truv
