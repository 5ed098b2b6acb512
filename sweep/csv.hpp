// The text of a CSV table row, for the CSV writer and its benchmark.
#pragma once

#include <cstddef>

#include <truv/sweep.hpp>

namespace truv {

// Room enough for any row of `layout`.
std::size_t csv_row_capacity(const TableLayout& layout);

// Writes at p the line of `row` (with its line feed); returns the end.
char* put_csv_row(char* p, const TableLayout& layout, const TableRow& row);

}  // namespace truv
