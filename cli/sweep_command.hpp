// `truv --sweep` and `truv --batch`: the table of the command line, its CSV
// on standard output.
#pragma once

#include <cstdio>

#include <truv/deck.hpp>

#include "cli/options.hpp"

namespace truv {

// Runs the sweep of `options` over `deck`, writes the CSV to `out`, messages
// and the progress bar to `err`.  Returns the exit status: 0; 3 when `out`
// could not be written; 4 when the sweep had to stop for want of memory; 64
// for a wrong sweep, column list or grid size; 130 when interrupted (SIGINT).
int run_sweep_command(const Deck& deck, const Options& options, std::FILE* out, std::FILE* err);

// `truv --batch FILE`: the decks of the table in FILE over `base`, as the
// sweep's CSV.  The same statuses, and 255 when the table cannot be read.
int run_batch_command(const Deck& base, const Options& options, std::FILE* out, std::FILE* err);

}  // namespace truv
