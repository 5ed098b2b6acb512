// The one number form of the machine outputs (JSON, CSV, the deck text,
// the server's answers, Python's texts): the shortest decimal that reads
// back as the same float.  Each output has its own word for a value that is
// not a finite number ("null" in JSON, nothing in CSV); the finite values
// are the same everywhere.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace truv {

// The longest form written: "-1.17549435e-38".
inline constexpr std::size_t kShortestMax = 16;

// Writes v at p (room for kShortestMax characters, or `non_finite`'s) and
// returns the end; a NaN or an infinity is written as `non_finite`.
inline char* put_shortest(char* p, float v, std::string_view non_finite) {
  if (!std::isfinite(v)) {
    for (const char c : non_finite) *p++ = c;
    return p;
  }
  return std::to_chars(p, p + kShortestMax, v).ptr;
}

inline std::string shortest(float v, std::string_view non_finite) {
  char buffer[kShortestMax + 8];
  if (!std::isfinite(v)) return std::string(non_finite);
  return std::string(buffer, put_shortest(buffer, v, non_finite));
}

// The non-finite word of each output.
inline constexpr std::string_view kJsonNonFinite = "null";
inline constexpr std::string_view kCsvNonFinite = "";

}  // namespace truv
