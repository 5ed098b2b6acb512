#pragma once

#include <cstdio>

#include "run/cli.hpp"
#include "run/deck.hpp"

namespace truv {

// Runs the deck for every combination of the --sweep values and writes one
// CSV row per run to `out`; progress, when `err` is a terminal, to `err`.
// Returns the exit status.
int run_sweep(const Deck& deck, const Options& options, std::FILE* out, std::FILE* err);

}  // namespace truv
