// The driver and the calculation as one pure step from a deck to the filled
// shared design quantities.
#pragma once

#include <truv/constants.hpp>
#include <truv/deck.hpp>
#include <truv/domain.hpp>
#include <truv/status.hpp>

#include <string_view>
#include <vector>

#include "core/blocks.hpp"
#include "springs/springs.hpp"

namespace truv {

// Copies the deck's driver arguments (B, H, D, L, T1, T2, T3, PL, PHL, SITA,
// WSITA, BETA0, BETA; the cover deduction DOFF is always 0) into the blocks
// and forms the radian angles, as the driver does before its first stage.
void store_driver_input(Design& d, const Deck& deck);

// Copies the input into the blocks, forms the radian angles and runs the
// stages in their fixed order.  RSH, EQIVM and K1 are handed on to the
// compatibility system.  Stops after the geometry on the skew check.
Outcome TRUV(Design& d, const Deck& deck, Real& RSH, Real& EQIVM, Real& K1,
             SpringSystem* keep = nullptr);

// Everything one calculation produces.  RSH is word 1 of COMD; EQIVM and K1
// are held beside the blocks, as are the deck's BETA0 and BETA that the
// report echoes.
struct Calculation {
  Design d{};
  Real EQIVM{};
  Real K1{};
  Real BETA0{};
  Real BETA{};
  Title title{};
  Outcome outcome = Outcome::kOk;
  SpringSystem system{};  // the compatibility system before the solve
  // The conditions of the method the deck fails (run/domain.hpp); the
  // figures are the same with or without them.
  std::vector<DomainWarning> warnings;
};

// Runs one deck: sets the constants, calls the driver, and looks at the deck
// and its geometry against the method's conditions.  `reader_note` is the
// deck reader's note on values left over after the seventeenth.  Pure: no
// I/O, no shared state; safe to call from several threads at once.
Calculation calculate_design(const Deck& deck, const Constants& constants = {},
                             std::string_view reader_note = {});

// The blocks as the entry routine and the driver leave them before the
// first stage: what every stage starts from.
Design prepared_design(const Deck& deck, const Constants& constants = {});

}  // namespace truv
