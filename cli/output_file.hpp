// Files the program writes besides standard output.
#pragma once

#include <string>
#include <string_view>

namespace truv {

// Whether `a` and `b` name the same existing file (same device and inode,
// whatever links or "./" lead to it).
bool same_file(const std::string& a, const std::string& b);

// Writes `data` to `path` so that the file is either the whole new text or
// left as it was: the text goes to a temporary file in the target's folder,
// which is renamed over the target only when complete and removed on any
// failure.  A target that exists and is not a regular file (a terminal, a
// pipe) is written directly.  Returns an error message, or an empty string.
// `what` names the file in the messages ("drawing").
std::string write_file_whole(const std::string& path, std::string_view data,
                             const std::string& what);

}  // namespace truv
