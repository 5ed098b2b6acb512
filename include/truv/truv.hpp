// truv as a library: the design calculation of a skew reinforced-concrete
// box culvert with wing walls, for other C++ programs.
//
//     #include <truv/truv.hpp>
//
//     const truv::DeckResult read = truv::read_deck(deck_text);
//     if (const auto* error = std::get_if<truv::DeckError>(&read)) {
//       // error->line, error->column, error->text, error->quantity, error->message
//     }
//     const truv::Result result = truv::calculate(std::get<truv::Deck>(read));
//     if (result.outcome == truv::Outcome::kOk) {
//       float LA = result.d.com3.LA.f();          // any design word by name
//       std::string report = truv::results_report(result);
//       std::string json = truv::json_document(result);
//     }
//
// In CMake: find_package(truv) and link the target truv::truv.
#pragma once

#include <string>

#include "report/json.hpp"        // json_document, equilibrium_check
#include "report/quantities.hpp"  // report_quantities: every printed quantity by name
#include "report/report.hpp"      // SS, the two-page results report
#include "drawing/svg.hpp"        // culvert_svg, a drawing of the culvert
#include "report/warning.hpp"     // non_finite_warning
#include "run/blocks.hpp"         // Design, the shared design quantities
#include "run/deck.hpp"           // Deck, DeckError, read_deck, describe
#include "run/status.hpp"         // ExitStatus, the skew-stop texts
#include "run/truv.hpp"           // Constants, Result, Outcome, calculate

namespace truv {

// The two-page results report of a calculation that ran to its end, as
// written to a file (CR LF line ends, the page eject CR FF).
inline std::string results_report(const Result& r) {
  return SS(r.d, r.d.comd.RSH, r.EQIVM, r.K1, r.BETA0, r.BETA, r.title);
}

}  // namespace truv
