// The one check of UTF-8 text (titles in the JSON document and the drawing).
#pragma once

#include <cstddef>
#include <string_view>

namespace truv {

// Length of the well-formed UTF-8 sequence that starts at `s[i]` (1 for an
// ASCII byte), or 0 when none starts there: a stray continuation byte, a
// cut or overlong sequence, a surrogate, a code point beyond U+10FFFF.
std::size_t utf8_length(std::string_view s, std::size_t i);

}  // namespace truv
