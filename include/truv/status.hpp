// How a run of the program ends: every outcome with its one word (what the
// JSON document, the CSV status column, Python and the server write), its
// exit status and its reason, defined here once.
#pragma once

#include <optional>
#include <string_view>

namespace truv {

// The outcomes, one line each: name, exit status, word, reason.  A new
// outcome is one more line here; every front end, the help text and its
// test pick it up from the table below.
#define TRUV_OUTCOMES(X)                                                                           \
  X(kOk, 0, "ok", "the report was written")                                                        \
  X(kNonFinite, 1, "non-finite",                                                                   \
    "the report was written, but some results are not finite numbers (the warning names them)")   \
  X(kSkewStop, 2, "skew-check-stop",                                                               \
    "the skew angle is too small for the culvert length: L/2 exceeds LB")                          \
  X(kOutputFailed, 3, "output-failed", "the output could not be written whole")                    \
  X(kNoResources, 4, "no-resources", "a sweep ran out of memory: its table is incomplete")        \
  X(kRefused, 5, "refused", "the deck cannot be calculated in bounded time: no report")            \
  X(kDiffers, 6, "differs", "truv check: a report's figures differ from the program's")           \
  X(kOutsideDomain, 7, "outside-domain",                                                           \
    "the report was written, but the deck is outside the method (the warnings say why)")           \
  X(kUsage, 64, "usage", "the command line is wrong")                                              \
  X(kInterrupted, 130, "interrupted", "a sweep was interrupted (Ctrl-C): its table is incomplete") \
  X(kBadDeck, 255, "bad-deck", "the input deck could not be read: no report")

// How a calculation, or the program, ended.  The value is the exit status.
// A calculation ends kOk, kNonFinite, kOutsideDomain, kSkewStop or kRefused;
// the others are the program's own.  A deck outside the method with results
// that are not finite numbers ends kNonFinite, as it always did.
enum class Outcome : int {
#define TRUV_OUTCOME_ENUM(name, code, word, reason) name = code,
  TRUV_OUTCOMES(TRUV_OUTCOME_ENUM)
#undef TRUV_OUTCOME_ENUM
};

// The same cases, named as the program's exit statuses.
using ExitStatus = Outcome;

struct OutcomeInfo {
  Outcome outcome;
  int exit_status;
  std::string_view word;    // "ok", "non-finite", "skew-check-stop", "refused", ...
  std::string_view reason;  // one line, as --help lists it
};

// Every outcome, in the order of the list above.
inline constexpr OutcomeInfo kOutcomes[] = {
#define TRUV_OUTCOME_INFO(name, code, word, reason) {Outcome::name, code, word, reason},
    TRUV_OUTCOMES(TRUV_OUTCOME_INFO)
#undef TRUV_OUTCOME_INFO
};

constexpr const OutcomeInfo& outcome_info(Outcome o) {
  for (const OutcomeInfo& i : kOutcomes) {
    if (i.outcome == o) return i;
  }
  return kOutcomes[0];  // every enumerator has its line
}

constexpr std::string_view outcome_word(Outcome o) { return outcome_info(o).word; }
constexpr int exit_status_of(Outcome o) { return outcome_info(o).exit_status; }

// The outcome that `word` names; nullopt for another word.
constexpr std::optional<Outcome> outcome_of_word(std::string_view word) {
  for (const OutcomeInfo& i : kOutcomes) {
    if (i.word == word) return i.outcome;
  }
  return std::nullopt;
}

}  // namespace truv
