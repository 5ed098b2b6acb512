// Shared fixtures of the tests: the reference deck and a Design prepared up
// to the skew geometry, from which a test runs the stages it needs.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

#include "geometry/sidpres.hpp"
#include "core/blocks.hpp"
#include <truv/deck.hpp>

namespace truv::testing {

// The typical run: B 5.0, H 3.0, L 10.0, T1 = T2 = T3 = 0.5, D 3.0, SITA and
// WSITA 60, BETA0 = BETA = 1.0, PL 100.0, PHL 10.0, NN 1.5, NNW 1.0, MN 1.5,
// LW 4.0.
inline Deck reference_deck() {
  Deck k;
  std::memset(k.title.data(), ' ', k.title.size());
  k.B = 5.0f;
  k.H = 3.0f;
  k.L = 10.0f;
  k.T1 = k.T2 = k.T3 = 0.5f;
  k.D = 3.0f;
  k.SITA = 60.0f;
  k.WSITA = 60.0f;
  k.BETA0 = 1.0f;
  k.BETA = 1.0f;
  k.PL = 100.0f;
  k.PHL = 10.0f;
  k.NN = 1.5f;
  k.NNW = 1.0f;
  k.MN = 1.5f;
  k.LW = 4.0f;
  return k;
}

// The deck's values and the built-in constants stored as the entry routine
// and the driver store them, before any stage has run.
inline Design prepared(const Deck& k) {
  Design d{};
  d.comb.NN = k.NN;
  d.comb.NNW = k.NNW;
  d.comb.MN = k.MN;
  d.com3.LW = k.LW;
  d.comb.GS = 19.0f;
  d.comb.GC = 24.5f;
  d.comb.K0 = 0.5f;
  d.comb.PHAI = 30.0f;
  d.comb.HW1 = 1.0f;
  d.comb.HW2 = 0.7f;
  d.comb.PI = 3.14159f;
  d.com1.PHAIR = d.comb.PHAI / 180.0 * d.comb.PI;
  d.comb.PL = k.PL;
  d.comb.PHL = k.PHL;
  d.com2.L = k.L;
  d.com1.SITA = k.SITA;
  d.com1.SITAR = d.com1.SITA / 180.0 * d.comb.PI;
  d.com1.WSITA = k.WSITA;
  d.com1.WSITAR = d.com1.WSITA / 180.0 * d.comb.PI;
  d.com9.BETA = k.BETA;
  d.com9.BETA0 = k.BETA0;
  d.com2.B = k.B;
  d.com2.H = k.H;
  d.com2.D = k.D;
  d.com2.T1 = k.T1;
  d.com2.T2 = k.T2;
  d.com2.T3 = k.T3;
  return d;
}

// Prepared and through the skew geometry (which must pass).
inline Design after_geometry(const Deck& k) {
  Design d = prepared(k);
  if (!SIDPRES(d)) throw std::runtime_error("the skew check stopped the test deck");
  return d;
}

}  // namespace truv::testing
