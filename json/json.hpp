// The results of one calculation as a JSON document, for other programs.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "report/run_info.hpp"
#include "run/equilibrium.hpp"
#include "run/truv.hpp"

namespace truv {

// One JSON document (UTF-8, ended by a line feed) with the title, the
// status, every input quantity and constant, every result the report prints
// (grouped and named as the report groups and names them, each with its
// unit), the design words the report leaves out, and the equilibrium check
// of the compatibility system.  Every number is the stored single-precision
// value in the shortest form that reads back to the same float; a value
// that is not a finite number is null and is named in "warnings", which
// then gives the reason of each condition of the method the deck fails
// (those again, with their ids, in "domain_warnings").  On the
// skew stop the document holds the input, the constants and the geometry
// computed up to the check, and no results.
// With `run`, the document also records what the run was made from:
// "run" holds the version, the commit and the deck's source when known,
// the date only when SOURCE_DATE_EPOCH gave one, and every constant with
// the value used, the built-in one and whether they differ.
std::string json_document(const Calculation& result, const RunInfo* run = nullptr);

// The document's "format_version".  2: the units are SI symbols ("m",
// "kN/m2", "kN m", "deg"); "exit_status" and "reason" beside "status"; a
// refusal has "refusal" instead of the skew stop's "stop".
inline constexpr int kJsonFormatVersion = 2;

namespace json_internal {

// `bytes` as a JSON string literal, quotes included: '"' and '\' are
// escaped, every control character (0x00 to 0x1F and 0x7F) becomes \u00XX,
// valid UTF-8 passes unchanged, and each byte that is not part of a valid
// UTF-8 sequence (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a code point beyond U+10FFFF) becomes \ufffd.
std::string quoted(std::string_view bytes);

// The shortest decimal form that reads back as the same float, or "null"
// for a NaN or an infinity.
std::string number(float value);

}  // namespace json_internal
}  // namespace truv
