// Files the program writes besides standard output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace truv {

// One output file asked for on the command line.
struct OutputRequest {
  std::string option;  // how the user asked for it: "--svg"
  std::string path;    // as given; "-" puts it on standard output in place of the report
};

// An output that may be written: where it goes, once checked.
struct CheckedOutput {
  std::string option;
  std::string path;
  bool to_stdout = false;  // written to the open standard output stream
};

struct CheckedOutputs {
  std::vector<CheckedOutput> outputs;  // in the order asked for
  bool report_to_stdout = true;        // false when an output took the report's place
};

// Checks every output file before anything is read or written, by device
// and inode, whatever names lead to the file (/dev/stdin, /dev/fd/N, links,
// "./"): an output that is the deck (`deck_path`, empty when the deck is
// read from standard input), standard input, standard error or another
// output is refused; one that is standard output is written to the open
// stream, never renamed over, and is refused when the report goes there
// too ("-" asks for it in the report's place).  A terminal or another
// character device loses nothing and is written as asked.  Returns the
// outputs, or the message of a usage error; every output of the program
// goes through here.
std::variant<CheckedOutputs, std::string> check_outputs(const std::vector<OutputRequest>& requests,
                                                        const std::string& deck_path);

// Writes one checked output whole (see write_file_whole), or to `stream`
// when it goes to standard output.  `what` names it in the messages
// ("drawing").  Returns an error message, or an empty string.
std::string write_output(const CheckedOutput& output, std::string_view data,
                         const std::string& what, std::FILE* stream = stdout);

// Writes `data` to `path` so that the file is either the whole new text or
// left as it was: the text goes to a temporary file in the target's folder
// (unnamed where the system allows, else under a short fixed-length name, so
// that every name the file system accepts can be the target), which takes
// the target's name only when complete and is removed on any failure.  A
// target that exists and is not a
// regular file (a terminal, a pipe) is written directly.  Returns an error
// message, or an empty string.  `what` names the file in the messages
// ("drawing").
std::string write_file_whole(const std::string& path, std::string_view data,
                             const std::string& what);

}  // namespace truv
