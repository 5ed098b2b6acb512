// `truv check REPORT...`: old printed reports held against the program.
#pragma once

#include <cstdio>

namespace truv {

// Runs `truv check` with argv[0] = "check"; writes the findings to `out`,
// messages to `err`; reads a report named '-' from `in`.  Returns the exit
// status: 0 when every report agrees, 6 when one differs, 255 when one
// cannot be read (the worst of them), 64 for a wrong command line.
int check_main(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err);

// Its help text.
const char* check_usage_text();

}  // namespace truv
