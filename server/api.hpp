// The answers of the web explorer, independent of the HTTP transport: one
// function from a request's method, target and body to the answer's status,
// type and bytes.  Nothing here touches the file system or the network.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace truv::server {

// The bounds of one request.
struct Limits {
  std::size_t max_body = 1 << 20;         // bytes of a request body (413 beyond)
  std::size_t max_header = 16 << 10;      // bytes of the request line and headers
  std::int64_t max_sweep_runs = 10000;    // runs of one sweep (422 beyond)
  std::int64_t max_sweep_cells = 1000000; // fields of one sweep table (422 beyond)
  // Wheel-load levels of one run (truv::wheel_load_levels; 422 beyond): a
  // bound on the time of a calculation, about half a second.
  double max_wheel_load_levels = 250000;
  // Wheel-load levels of all the runs of one sweep (422 beyond): the bound
  // on its total work, about a second of one thread.
  double max_sweep_levels = 2.5e6;
};

// How a long answer is made: it can be stopped, and its first parts can be
// handed on while the rest is being made.
struct Work {
  // Set from another thread to stop a sweep between its runs.
  const std::atomic<bool>* cancel = nullptr;
  // When given, takes the leading parts of a long answer as they are made
  // (the answer then has `streamed` set and its body is the rest); returns
  // false to stop the answer.
  std::function<bool(std::string_view)> stream;
  // At least 0: answer here only what is quick, a calculation that sums at
  // most this many wheel-load levels (or none); anything else is left with
  // status 0, to be answered with more time elsewhere.
  double quick_levels = -1;
};

struct Answer {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::string allow;  // for 405: the methods the path takes
  bool streamed = false;  // the body follows parts already given to Work::stream
};

// The answer to one request.  `target` is the request target as sent
// ("/api/calculate", "/?x=1").
Answer answer(std::string_view method, std::string_view target, std::string_view body,
              const Limits& limits, const Work& work = {});

// A JSON error document {"error": message} with its status.
Answer error_answer(int status, std::string_view message);

}  // namespace truv::server
