// Shared fixtures of the tests: the reference deck and a Design prepared up
// to the skew geometry, from which a test runs the stages it needs.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

#include "geometry/sidpres.hpp"
#include "core/blocks.hpp"
#include "run/truv.hpp"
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
inline Design prepared(const Deck& k) { return prepared_design(k); }

// Prepared and through the skew geometry (which must pass).
inline Design after_geometry(const Deck& k) {
  Design d = prepared(k);
  if (!SIDPRES(d)) throw std::runtime_error("the skew check stopped the test deck");
  return d;
}

}  // namespace truv::testing
