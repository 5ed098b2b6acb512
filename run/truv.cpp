#include "run/truv.hpp"

#include "distribution/distribution.hpp"
#include "geometry/sidpres.hpp"
#include "lateral/lateral.hpp"
#include "loads/loads.hpp"
#include "run/domain.hpp"
#include "springs/springs.hpp"

namespace truv {

namespace {

// The deck's values that the entry routine reads straight into their shared
// slots, and the constants it sets.
void store_entry_input(Design& d, const Deck& deck, const Constants& constants) {
  d.comb.NN = deck.NN;
  d.comb.NNW = deck.NNW;
  d.comb.MN = deck.MN;
  d.com3.LW = deck.LW;

  d.comb.GS = constants.GS;
  d.comb.GC = constants.GC;
  d.comb.K0 = constants.K0;
  d.comb.PHAI = constants.PHAI;
  d.comb.HW1 = constants.HW1;
  d.comb.HW2 = constants.HW2;
}

// The cover deduction of the slope lengths: always 0.
constexpr float kDOFF = 0.0f;

}  // namespace

void store_driver_input(Design& d, const Deck& deck) {
  COM1& c1 = d.com1;
  COM2& c2 = d.com2;
  COMB& cb = d.comb;

  cb.PI = 3.14159f;
  // Degrees to radians: divide by 180 first, then multiply by PI.
  c1.PHAIR = cb.PHAI / 180.0 * cb.PI;
  cb.PL = deck.PL;
  cb.PHL = deck.PHL;
  c2.L = deck.L;
  c1.SITA = deck.SITA;
  c1.SITAR = c1.SITA / 180.0 * cb.PI;
  c1.WSITA = deck.WSITA;
  c1.WSITAR = c1.WSITA / 180.0 * cb.PI;
  d.com9.BETA = deck.BETA;
  d.com9.BETA0 = deck.BETA0;
  c2.B = deck.B;
  c2.H = deck.H;
  c2.D = deck.D;
  c2.DOFF = kDOFF;
  c2.T1 = deck.T1;
  c2.T2 = deck.T2;
  c2.T3 = deck.T3;
}

Outcome TRUV(Design& d, const Deck& deck, Real& RSH, Real& EQIVM, Real& K1, SpringSystem* keep) {
  store_driver_input(d, deck);
  if (!SIDPRES(d)) return Outcome::kSkewStop;
  // Refused before the stages that would never finish.
  if (!wheel_load_refusal(d).empty()) return Outcome::kRefused;
  LOAD(d);
  PA(d);
  PB(d);
  PDD(d);
  if (!PVV(d)) return Outcome::kRefused;
  LIVWING(d, RSH, EQIVM, K1, keep);
  ENR(d);
  return Outcome::kOk;
}

Calculation calculate_design(const Deck& deck, const Constants& constants,
                             std::string_view reader_note) {
  Calculation r;
  Design& d = r.d;
  r.title = deck.title;

  store_entry_input(d, deck, constants);
  r.BETA0 = deck.BETA0;
  r.BETA = deck.BETA;
  r.outcome = TRUV(d, deck, d.comd.RSH, r.EQIVM, r.K1, &r.system);
  // The geometry's words are stored once, by its stage, so they are what
  // the later stages started from.
  r.warnings = domain_warnings(deck, d, r.outcome != Outcome::kSkewStop, reader_note);
  return r;
}

Design prepared_design(const Deck& deck, const Constants& constants) {
  Design d{};
  store_entry_input(d, deck, constants);
  store_driver_input(d, deck);
  return d;
}

}  // namespace truv
