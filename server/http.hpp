// The HTTP server of the web explorer (Boost.Beast): a bounded pool of
// threads, bounded requests, and a stop that lets open requests finish.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "server/api.hpp"

namespace truv::server {

struct ServeOptions {
  std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address
  unsigned short port = 8080;      // 0: any free port
  int threads = 0;                 // 0: one per processor, at most 8
  int max_connections = 512;       // beyond: 503 and closed
  // Longest wait for the next request on a connection, and for each of its
  // parts (the headers, the body, the answer written).
  std::chrono::milliseconds timeout{10000};
  bool stop_on_signals = true;  // SIGINT and SIGTERM stop the server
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
  // already being received or answered has had its answer.
  void run();
  // Safe from any thread.
  void stop();

  struct State;

 private:
  explicit Server(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// `truv serve [--host ADDR] [--port N] [--threads N]`; argv[0] is "serve".
int serve_main(int argc, char** argv);

}  // namespace truv::server
