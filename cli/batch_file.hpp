// The table of `truv --batch FILE`: CSV whose header names deck quantities,
// constants and optionally "title", one deck per row.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

#include <truv/sweep.hpp>

namespace truv {

// Reads the batch table from `in` (named `source` in messages): every row
// is `base` with the quantities and constants of its columns replaced.
// Numbers are read as the deck reads them.  CSV as spreadsheets write it:
// fields in double quotes may hold commas and doubled quotes, blanks around
// a number or a name are ignored, a byte-order mark is skipped, blank lines
// are skipped, and LF, CR LF and a lone CR each end a line.  More than
// `max_rows` rows is an error.  The request's inputs are the header's
// quantities and constants in order; its titles say whether it has a title
// column.  Or the message "SOURCE:LINE:COLUMN: ..." naming the column's
// header, columns counted in bytes from 1.
std::variant<BatchRequest, std::string> read_batch_file(std::FILE* in, const std::string& source,
                                                        const Deck& base,
                                                        const Constants& constants,
                                                        std::int64_t max_rows);

}  // namespace truv
