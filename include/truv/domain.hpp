// The conditions under which the method's figures describe a culvert.  A
// deck outside them still gets its figures, unchanged; each condition it
// fails gives one warning.
#pragma once

#include <string>
#include <string_view>

namespace truv {

struct DomainWarning {
  // Which condition: "values-left-over", "SITA-range", "WSITA-range",
  // "B-not-positive" (and H, L, T1, T2, T3, NN, NNW, MN, BETA0, BETA),
  // "D-negative", "LW-capped", "section-points-outside", "cover-negative".
  std::string_view id;
  // One sentence in the user's words that names the figures, e.g. "LW 12 m
  // is longer than the 8 m the wing walls are taken to; 8 m is used".
  std::string reason;
  // True when the figures do not describe the culvert the deck gives:
  // every condition but values left over, which is a doubt about how the
  // deck was read.
  bool outside_domain = true;
};

}  // namespace truv
