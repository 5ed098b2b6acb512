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

void store_driver_input(Design& d, float B, float H, float D, float DOFF, float L, float T1,
                        float T2, float T3, float PL, float PHL, float SITA, float WSITA,
                        float BETA0, float BETA) {
  COM1& c1 = d.com1;
  COM2& c2 = d.com2;
  COMB& cb = d.comb;

  cb.PI = 3.14159f;
  // Degrees to radians: divide by 180 first, then multiply by PI.
  c1.PHAIR = cb.PHAI / 180.0 * cb.PI;
  cb.PL = PL;
  cb.PHL = PHL;
  c2.L = L;
  c1.SITA = SITA;
  c1.SITAR = c1.SITA / 180.0 * cb.PI;
  c1.WSITA = WSITA;
  c1.WSITAR = c1.WSITA / 180.0 * cb.PI;
  d.com9.BETA = BETA;
  d.com9.BETA0 = BETA0;
  c2.B = B;
  c2.H = H;
  c2.D = D;
  c2.DOFF = DOFF;
  c2.T1 = T1;
  c2.T2 = T2;
  c2.T3 = T3;
}

Outcome TRUV(Design& d, float B, float H, float D, float DOFF, float L, float T1, float T2,
             float T3, float PL, float PHL, float SITA, float WSITA, float BETA0, float BETA,
             Real& RSH, Real& EQIVM, Real& K1, SpringSystem* keep) {
  store_driver_input(d, B, H, D, DOFF, L, T1, T2, T3, PL, PHL, SITA, WSITA, BETA0, BETA);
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
  r.outcome = TRUV(d, deck.B, deck.H, deck.D, kDOFF, deck.L, deck.T1, deck.T2, deck.T3, deck.PL,
                   deck.PHL, deck.SITA, deck.WSITA, deck.BETA0, deck.BETA, d.comd.RSH, r.EQIVM,
                   r.K1, &r.system);
  // The geometry's words are stored once, by its stage, so they are what
  // the later stages started from.
  r.warnings = domain_warnings(deck, d, r.outcome != Outcome::kSkewStop, reader_note);
  return r;
}

Design prepared_design(const Deck& deck, const Constants& constants) {
  Design d{};
  store_entry_input(d, deck, constants);
  store_driver_input(d, deck.B, deck.H, deck.D, kDOFF, deck.L, deck.T1, deck.T2, deck.T3,
                     deck.PL, deck.PHL, deck.SITA, deck.WSITA, deck.BETA0, deck.BETA);
  return d;
}

}  // namespace truv
