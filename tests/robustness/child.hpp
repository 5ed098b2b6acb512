// Runs the built program as a child process with its standard output on a
// file, a device or a pipe, waits for it with a time limit (a hung child is
// killed and reported, never waited for forever) and takes its resource use.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/process.hpp"

namespace truv::testing {

// Far beyond what any run here needs, even in a sanitizer build: reaching it
// means the program hung.
inline constexpr std::chrono::seconds kHangLimit{120};

struct ChildResult {
  int status = -1;       // exit status, or -1 when ended by a signal
  int signal = 0;        // the signal that ended it, if any
  bool hung = false;     // killed after kHangLimit
  long max_rss_kb = 0;   // peak resident memory of the child
  std::string err;       // standard error
};

struct Child {
  pid_t pid = -1;
  std::string dir;  // holds the child's standard error
};

// Starts `args` (args[0] is the program) with standard input from the file
// `stdin_path` and standard output on `stdout_fd` (which the caller keeps
// and closes).  Several children may run at once.
inline Child start_process(const std::vector<std::string>& args, const std::string& stdin_path,
                           int stdout_fd) {
  Child c;
  c.dir = temp_dir();
  const std::string err_path = c.dir + "/err";
  // Everything the child needs is prepared before the fork.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  c.pid = fork();
  if (c.pid < 0) throw std::runtime_error("fork failed");
  if (c.pid == 0) {
    const int in = open(stdin_path.c_str(), O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(stdout_fd, 1);
    dup2(err, 2);
    // The program is started as a shell would start it: with the default
    // action for a broken pipe, whatever the test runner has set.
    signal(SIGPIPE, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return c;
}

// The same for the program under test.
inline Child start_truv(const std::vector<std::string>& args, const std::string& stdin_path,
                        int stdout_fd) {
  std::vector<std::string> all{TRUV_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  return start_process(all, stdin_path, stdout_fd);
}

// Waits for the child, killing it once it has run for kHangLimit.
inline ChildResult finish(const Child& c) {
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  ChildResult r;
  int wstatus = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(c.pid, &wstatus, WNOHANG, &usage);
    if (done == c.pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
    if (std::chrono::steady_clock::now() > deadline) {
      kill(c.pid, SIGKILL);
      while (wait4(c.pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
      }
      r.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.max_rss_kb = usage.ru_maxrss;
  r.err = read_file(c.dir + "/err");
  std::filesystem::remove_all(c.dir);
  return r;
}

// Runs the program on the deck file `deck_path` (on standard input) with its
// standard output on the file or device `stdout_path`.
inline ChildResult run_to(const std::vector<std::string>& args, const std::string& deck_path,
                          const std::string& stdout_path) {
  const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) throw std::runtime_error("cannot open " + stdout_path);
  const Child c = start_truv(args, deck_path, out);
  close(out);
  return finish(c);
}

// Reads up to `n` bytes from `fd`, giving up after kHangLimit.
inline std::string read_some(int fd, std::size_t n) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t k = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (k <= 0) break;
    got.append(buf, static_cast<std::size_t>(k));
  }
  return got;
}

}  // namespace truv::testing
