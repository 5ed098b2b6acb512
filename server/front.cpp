// `truv serve`: the command line of the web explorer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include <truv/status.hpp>

#include "deck/number.hpp"
#include "server/http.hpp"

namespace truv::server {

namespace {

// Printed by `--help` as it stands. The defaults in it are plain text that nothing ties to the
// code, so they must be changed together: 2500000 repeats `Limits::max_sweep_levels`, "at most 8"
// the clamp in `processors`, and "8 per thread, at least 64" the queue size worked out in
// `Server::run`.
constexpr std::string_view kUsage =
    "Usage: truv serve [--host ADDR [--serve-others]] [--port N] [--threads N]\n"
    "                  [--io-threads N] [--queue N]\n"
    "                  [--deadline SECONDS] [--max-levels N] [--request-timeout SECONDS]\n"
    "                  [--max-connections N] [--log]\n"
    "Serves the web explorer of the calculation (a page and a JSON interface)\n"
    "until interrupted (Ctrl-C, SIGTERM).\n"
    "\n"
    "  --host ADDR     numeric IPv4 or IPv6 address to listen on (default\n"
    "                  127.0.0.1, this machine only)\n"
    "  --serve-others  allow an address other than loopback: anyone who can\n"
    "                  reach it can use the server\n"
    "  --port N        port (default 8080; 0 picks a free one)\n"
    "  --threads N     threads calculating (default: one per processor, at\n"
    "                  most 8)\n"
    "  --io-threads N  event loops reading, writing and answering what is\n"
    "                  quick (default: as many as --threads)\n"
    "  --queue N       calculations waiting for a thread, beyond which the\n"
    "                  answer is 503 (default 8 per thread, at least 64)\n"
    "  --deadline SECONDS\n"
    "                  longest time of one request's work (default 5)\n"
    "  --max-levels N  wheel-load levels all the runs of one sweep may sum\n"
    "                  (default 2500000, about a second)\n"
    "  --request-timeout SECONDS\n"
    "                  longest time of a request's head and body (default 10)\n"
    "  --max-connections N\n"
    "                  connections at once (default 512, and below the\n"
    "                  descriptor limit); from one address an eighth of them\n"
    "  --log           one line per request on standard error: method,\n"
    "                  target, status, bytes, microseconds\n"
    "  -h, --help      show this help and exit\n";

// Returns the exit status as well as printing, so that the option loop can leave with `return
// usage_error(...)`. It is used only before the server is made, when there is no socket to
// release.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "truv: serve: %s\ntruv: try 'truv serve --help' for more information\n",
               message.c_str());
  return static_cast<int>(ExitStatus::kUsage);
}

}  // namespace

// Reads all the options first, then listens, then runs until the server has stopped; the result is
// the process's exit status. Arguments are taken from left to right: a repeated option keeps its
// last value, and `--help` wins over a mistake only when it comes before it.
int serve_main(int argc, char** argv) {
  ServeOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool has_value = false;
    const std::size_t eq = name.find('=');
    // Only the first '=' splits, and only after a leading "--": `--port=80` becomes `--port` and
    // `80`, while `-h=1` stays whole and ends as an unknown argument.
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // Captures `i` by reference, so taking the following argument also moves the loop past it.
    // With `--port=` the value is empty but counts as given, and the next argument is left alone.
    auto take = [&]() {
      if (has_value) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    long n = 0;
    if (name == "-h" || name == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return std::fflush(stdout) == 0 ? 0 : static_cast<int>(ExitStatus::kOutputFailed);
    } else if (name == "--host") {
      if (!take()) return usage_error("--host needs an address");
      options.host = value;
    } else if (name == "--port") {
      if (!take() || !read_whole_number(value, 0, 65535, n)) {
        return usage_error("--port needs a number from 0 to 65535");
      }
      // The range check comes first, so the cast cannot lose anything: 65535 is the largest value
      // it meets.
      options.port = static_cast<unsigned short>(n);
    } else if (name == "--serve-others" && !has_value) {
      // A switch takes no value: `--serve-others=no` fails the `has_value` test and is reported as
      // unknown instead of turning the option on.
      options.serve_others = true;
    } else if (name == "--log" && !has_value) {
      options.log = true;
    } else if (name == "--io-threads") {
      if (!take() || !read_whole_number(value, 1, 64, n)) {
        return usage_error("--io-threads needs a number from 1 to 64");
      }
      options.io_threads = static_cast<int>(n);
    } else if (name == "--queue") {
      if (!take() || !read_whole_number(value, 1, 100000, n)) {
        return usage_error("--queue needs a number from 1 to 100000");
      }
      options.queue = static_cast<int>(n);
    } else if (name == "--deadline") {
      if (!take() || !read_whole_number(value, 1, 3600, n)) {
        return usage_error("--deadline needs a number of seconds from 1 to 3600");
      }
      options.deadline = std::chrono::seconds(n);
    } else if (name == "--max-levels") {
      if (!take() || !read_whole_number(value, 1, 1000000000000L, n)) {
        return usage_error("--max-levels needs a number from 1 to 1000000000000");
      }
      // Whole numbers up to the bound of 10^12 are exact in a double, which holds them all up to
      // 2^53.
      options.limits.max_sweep_levels = static_cast<double>(n);
    } else if (name == "--request-timeout") {
      if (!take() || !read_whole_number(value, 1, 3600, n)) {
        return usage_error("--request-timeout needs a number of seconds from 1 to 3600");
      }
      options.request_timeout = std::chrono::seconds(n);
    } else if (name == "--max-connections") {
      if (!take() || !read_whole_number(value, 1, 100000, n)) {
        return usage_error("--max-connections needs a number from 1 to 100000");
      }
      options.max_connections = static_cast<int>(n);
    } else if (name == "--threads") {
      if (!take() || !read_whole_number(value, 1, 256, n)) {
        return usage_error("--threads needs a number from 1 to 256");
      }
      options.threads = static_cast<int>(n);
    } else {
      // Quotes `argv[i]` because `name` has lost everything from the '='; `--log=1` is shown as
      // typed.
      return usage_error("unknown argument '" + std::string(argv[i]) + "'");
    }
  }

  // The port is bound here, before `run`, so a port in use or a refused address ends with status 1
  // and a message.
  auto listening = Server::listen(options);
  if (const auto* message = std::get_if<std::string>(&listening)) {
    std::fprintf(stderr, "truv: serve: %s\n", message->c_str());
    return 1;
  }
  // Only a reference: `listening` owns the server and has to live until the function returns.
  Server& server = *std::get<std::unique_ptr<Server>>(listening);
  // Decided by the address actually bound, so `--serve-others` with the default host gives no
  // warning.
  if (!server.loopback()) {
    std::fprintf(stderr,
                 "truv: warning: listening on %s (%s): anyone who can reach this machine on "
                 "that network can use the server\n",
                 options.host.c_str(), server.url().c_str());
  }
  // The URL carries the bound port, which is how a caller learns the one picked for `--port 0`. It
  // is flushed because `run` blocks and a piped stdout would hold the line back.
  std::printf("truv: serving on %s (Ctrl-C to stop)\n", server.url().c_str());
  std::fflush(stdout);
  server.run();
  std::printf("truv: stopped\n");
  if (server.abandoned()) {
    // Threads still in a calculation that cannot be interrupted: the stop
    // keeps its deadline without them.
    std::fflush(stdout);
    // `_Exit` flushes no streams and runs no destructors, so buffered text has to go out first.
    std::fflush(stderr);
    std::_Exit(0);
  }
  return std::fflush(stdout) == 0 ? 0 : static_cast<int>(ExitStatus::kOutputFailed);
}

}  // namespace truv::server
