// How a calculation ended, and the program's exit statuses.
#pragma once

namespace truv {

enum class Outcome {
  kOk,        // every stage ran
  kSkewStop,  // the skew angle is too small for the culvert length: no results
  kRefused,   // the deck would keep the calculation busy for ever: no results
};

enum class ExitStatus : int {
  kOk = 0,
  kNonFinite = 1,     // report written, some results undefined
  kSkewStop = 2,      // skew angle too small: no report
  kOutputFailed = 3,  // the output could not be written whole
  kNoResources = 4,   // a sweep ran out of memory: its table is incomplete
  kRefused = 5,       // the deck cannot be calculated in bounded time: no report
  kDiffers = 6,       // truv check: a report's figures differ from the program's
  kUsage = 64,        // bad command line
  kBadDeck = 255,     // unreadable input deck
};

}  // namespace truv
