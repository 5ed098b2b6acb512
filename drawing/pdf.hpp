// The calculation book: one PDF document with a cover that names the run,
// the results report exactly as printed, and the drawing sheet.
#pragma once

#include <string>
#include <string_view>

#include "report/run_info.hpp"
#include "run/truv.hpp"

namespace truv {

// `report_text` is the report as written to a file (CR LF line ends, the
// page eject CR FF), or empty when the run gives none (a refused deck).
// The pages: the cover (A4), the report (A4, Courier, one page per report
// page), the drawing sheet (A3 landscape, vector graphics from the same
// drawing as the SVG); each numbered "page n of N".  Only the standard
// fonts (Helvetica, Helvetica-Bold, Courier) are used, so nothing is
// embedded.
std::string calculation_book(const Calculation& result, std::string_view report_text,
                             const RunInfo& run);

namespace pdf_internal {

// The advance width in em of UTF-8 text in a standard font as the PDF
// shows it (its characters mapped to WinAnsiEncoding).
double advance_em(std::string_view utf8, bool bold, bool mono);

// UTF-8 as WinAnsiEncoding bytes, written as a PDF literal string:
// characters it does not have become '?'.
std::string literal(std::string_view utf8);

}  // namespace pdf_internal
}  // namespace truv
