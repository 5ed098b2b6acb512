// Runs the built program as a separate process with a given standard input
// and captures what it writes and its exit status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace truv::testing {

struct ProcessResult {
  int status = -1;       // exit status, or -1 when ended by a signal
  int signal = 0;        // the signal that ended it, if any
  std::string out;       // standard output
  std::string err;       // standard error
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The parts of `s` between the separators (a separator at the end ends an
// empty last part).
inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!s.empty() && s.back() == sep) parts.emplace_back();
  return parts;
}

// A fresh, empty temporary directory for one test.
inline std::string temp_dir() {
  char tmpl[] = "/tmp/truv-test-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// Runs `args` (args[0] is the program) with `input` on standard input.
// `stdout_path`, when given, replaces the captured standard output (for
// example /dev/full).
inline ProcessResult run_process(const std::vector<std::string>& args, const std::string& input,
                                 const std::string& stdout_path = "") {
  const std::string dir = temp_dir();
  const std::string in_path = dir + "/in", out_path = dir + "/out", err_path = dir + "/err";
  write_file(in_path, input);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(stdout_path.empty() ? out_path.c_str() : stdout_path.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ProcessResult r;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  std::filesystem::remove_all(dir);
  return r;
}

inline ProcessResult run_truv(const std::vector<std::string>& args, const std::string& input = "",
                              const std::string& stdout_path = "") {
  std::vector<std::string> all{TRUV_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  return run_process(all, input, stdout_path);
}

inline std::string reference_deck_path() {
  return std::string(TRUV_SOURCE_DIR) + "/examples/reference.deck";
}

}  // namespace truv::testing
