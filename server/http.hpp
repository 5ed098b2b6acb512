// The HTTP server of the web explorer (Boost.Beast): event loops that only
// read and write, a bounded pool of threads that calculates, and bounds on
// every request, connection and answer, so that no client can lock it up.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include "server/api.hpp"

namespace truv::server {

struct ServeOptions {
  std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address
  unsigned short port = 8080;      // 0: any free port
  // Listening on an address other than loopback is refused unless this is
  // set: the server then serves other machines.
  bool serve_others = false;
  int threads = 0;     // calculating threads; 0: one per processor, at most 8
  // Event loops, each on its own thread, reading, writing and answering
  // what is quick; 0: as many as calculating threads.
  int io_threads = 0;
  // Calculations waiting for a thread; beyond: 503 at once (0: 8 per
  // thread, at least 64).
  int queue = 0;
  // Connections at once (also bounded by the descriptor limit), and from one
  // client address; beyond, the longest idle or slowest connection is shed,
  // or the new one is answered 503 after its request head (0: an eighth of
  // the total, at least 8).
  int max_connections = 512;
  int max_per_client = 0;
  int max_requests_per_connection = 1000;
  // The longest wait for the first byte of the next request on a kept
  // connection; for the whole head and body of a request from its first
  // byte (408 beyond); for an answer to be written.
  std::chrono::milliseconds idle_timeout{5000};
  std::chrono::milliseconds request_timeout{10000};
  std::chrono::milliseconds write_timeout{10000};
  // The deadline of a request's work from its arrival: a calculation not
  // begun or a sweep not done by then is answered 503.
  std::chrono::milliseconds deadline{5000};
  // Bytes of answers made but not yet written, over all connections; beyond,
  // new calculations are answered 503.  One answer streamed to a slow reader
  // holds at most `stream_buffer` bytes.
  std::size_t max_answer_memory = std::size_t{64} << 20;
  std::size_t stream_buffer = std::size_t{256} << 10;
  bool log = false;  // an access line per request on standard error
  bool stop_on_signals = true;  // SIGINT and SIGTERM stop the server
  // After a stop, how long answers already being made may take; the
  // process is then ended.
  std::chrono::milliseconds stop_grace{1800};
  Limits limits;
};

class Server {
 public:
  // Listens on the address, or says why it cannot.
  static std::variant<std::unique_ptr<Server>, std::string> listen(const ServeOptions& options);
  ~Server();

  // "http://127.0.0.1:8080/", with the port actually bound.
  std::string url() const;
  bool loopback() const;
  // Answers requests until stop() (or a signal); returns when every request
  // already being received or answered has had its answer, or the stop's
  // grace has run out (then `abandoned()` is true and threads still
  // calculating are left to the process's exit).
  void run();
  bool abandoned() const;
  // Safe from any thread.
  void stop();

  struct State;

 private:
  explicit Server(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// `truv serve [--host ADDR] [--port N] [--threads N] ...`; argv[0] is "serve".
int serve_main(int argc, char** argv);

}  // namespace truv::server
