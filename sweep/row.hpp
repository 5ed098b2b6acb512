// The result part of a sweep row, for the sweep runner and its benchmark.
#pragma once

#include <cstddef>
#include <vector>

#include "run/truv.hpp"

namespace truv {

// Writes at p the status of `result` ("ok", "non-finite", "skew-check-stop"
// or "refused") and, each after a comma, the quantities of
// report_quantities() at the indices `columns` in the shortest form that
// reads back as the same float (empty when there are no results); returns
// the end.
// Room for 17 characters per column and 16 more is enough.
char* put_row_fields(char* p, const Calculation& result, const std::vector<std::size_t>& columns);

}  // namespace truv
