#include "server/http.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <truv/truv.hpp>

namespace truv::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

class Session;

struct Server::State {
  ServeOptions options;
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::signal_set signals{io};
  std::atomic<bool> stopping{false};
  std::atomic<int> connections{0};
  std::mutex mutex;  // guards sessions
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  std::string server_header = "truv/" + std::string(version());

  void accept();
  void shut();
};

// One connection: requests are read, answered and written one at a time,
// each step bounded in time.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server::State& state) : stream_(std::move(socket)), state_(state) {}

  ~Session() {
    std::lock_guard<std::mutex> lock(state_.mutex);
    state_.sessions.erase(this);
    --state_.connections;
  }

  void start() {
    {
      std::lock_guard<std::mutex> lock(state_.mutex);
      state_.sessions.emplace(this, weak_from_this());
    }
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
  }

  // The server stops: a connection waiting for its next request closes now;
  // one in the middle of a request finishes it.
  void stop() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->idle_ && self->buffer_.size() == 0 && !self->parser_->got_some()) {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        self->stream_.socket().close(ignored);
      }
    });
  }

 private:
  void read_header() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_.options.limits.max_header));
    parser_->body_limit(state_.options.limits.max_body);
    idle_ = true;
    if (state_.stopping) return close();
    stream_.expires_after(state_.options.timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->on_header(ec);
                            });
  }

  void on_header(beast::error_code ec) {
    idle_ = false;
    if (ec) return on_read_error(ec);
    const auto& header = parser_->get();
    if (beast::iequals(header[http::field::expect], "100-continue")) {
      // The client waits for this before it sends the body.
      auto go_on = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      stream_.expires_after(state_.options.timeout);
      http::async_write(stream_, *go_on,
                        [self = shared_from_this(), go_on](beast::error_code e, std::size_t) {
                          if (e) return self->close();
                          self->read_body();
                        });
      return;
    }
    read_body();
  }

  void read_body() {
    stream_.expires_after(state_.options.timeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       self->on_read(ec);
                     });
  }

  void on_read_error(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      return reply(error_answer(413, "the request body is over " +
                                         std::to_string(state_.options.limits.max_body) + " bytes"),
                   false);
    }
    if (ec == http::error::header_limit) {
      return reply(error_answer(431, "the request line and headers are over " +
                                         std::to_string(state_.options.limits.max_header) + " bytes"),
                   false);
    }
    const bool malformed = ec.category() == make_error_code(http::error::bad_method).category() &&
                           ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed) return reply(error_answer(400, "malformed HTTP request: " + ec.message()), false);
    // Closed by the client, by a stop, by a timeout or by the network.
    close();
  }

  void on_read(beast::error_code ec) {
    if (ec) return on_read_error(ec);
    const http::request<http::string_body>& request = parser_->get();
    const Answer a = answer(std::string_view(request.method_string().data(), request.method_string().size()),
                            std::string_view(request.target().data(), request.target().size()),
                            request.body(), state_.options.limits);
    reply(a, request.keep_alive() && !state_.stopping);
  }

  void reply(const Answer& a, bool keep_alive) {
    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(a.status), 11);
    response->set(http::field::server, state_.server_header);
    response->set(http::field::content_type, a.content_type);
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Referrer-Policy", "no-referrer");
    if (a.content_type.rfind("text/html", 0) == 0) {
      // The page runs only its own script and talks only to this server; the
      // drawing is shown from a blob.
      response->set("Content-Security-Policy",
                    "default-src 'none'; script-src 'self'; style-src 'self'; "
                    "img-src 'self' blob:; connect-src 'self' blob:; "
                    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    }
    if (!a.allow.empty()) response->set(http::field::allow, a.allow);
    response->body() = a.body;
    response->keep_alive(keep_alive);
    response->prepare_payload();
    stream_.expires_after(state_.options.timeout);
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, keep_alive](beast::error_code ec,
                                                                        std::size_t) {
                        if (ec) return self->close();
                        if (keep_alive) return self->read_header();
                        self->drain();
                      });
  }

  // After an answer that closes the connection: stop sending, and read and
  // drop what the client still sends for a moment, so that it gets the
  // answer rather than a reset.
  void drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (drained_ > 4 * state_.options.limits.max_body) return close();
    stream_.expires_after(std::chrono::milliseconds(1000));
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->drained_ += n;
                              self->drain();
                            });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  Server::State& state_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool idle_ = true;  // waiting for the headers of the next request
  std::size_t drained_ = 0;
  std::array<char, 16384> scratch_{};
};

void Server::State::accept() {
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (!ec) {
      if (connections.fetch_add(1) >= options.max_connections) {
        --connections;
        static constexpr std::string_view kBusy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
            "Content-Length: 45\r\nConnection: close\r\n\r\n"
            "{\"error\": \"too many connections, try later\"}";
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        socket.write_some(net::buffer(kBusy), ignored);
        socket.close(ignored);
      } else {
        std::make_shared<Session>(std::move(socket), *this)->start();
      }
    }
    accept();
  });
}

void Server::State::shut() {
  if (stopping.exchange(true)) return;
  net::post(io, [this] {
    beast::error_code ignored;
    acceptor.close(ignored);
    signals.cancel(ignored);
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto& [raw, weak] : sessions) {
        if (auto s = weak.lock()) open.push_back(std::move(s));
      }
    }
    for (auto& s : open) s->stop();
  });
}

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}
Server::~Server() = default;

std::variant<std::unique_ptr<Server>, std::string> Server::listen(const ServeOptions& options) {
  auto state = std::make_unique<State>();
  state->options = options;
  beast::error_code ec;
  std::string host = options.host == "localhost" ? "127.0.0.1" : options.host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const net::ip::address address = net::ip::make_address(host, ec);
  if (ec) return "--host: '" + options.host + "' is not a numeric IPv4 or IPv6 address";
  const tcp::endpoint endpoint(address, options.port);
  auto& acceptor = state->acceptor;
  if (acceptor.open(endpoint.protocol(), ec) ||
      acceptor.set_option(net::socket_base::reuse_address(true), ec) ||
      acceptor.bind(endpoint, ec) || acceptor.listen(net::socket_base::max_listen_connections, ec)) {
    return "cannot listen on " + options.host + " port " + std::to_string(options.port) + ": " +
           ec.message();
  }
  return std::unique_ptr<Server>(new Server(std::move(state)));
}

std::string Server::url() const {
  const tcp::endpoint e = state_->acceptor.local_endpoint();
  const std::string host = e.address().is_v6() ? "[" + e.address().to_string() + "]"
                                               : e.address().to_string();
  return "http://" + host + ":" + std::to_string(e.port()) + "/";
}

bool Server::loopback() const { return state_->acceptor.local_endpoint().address().is_loopback(); }

void Server::stop() { state_->shut(); }

void Server::run() {
  State& s = *state_;
  if (s.options.stop_on_signals) {
    s.signals.add(SIGINT);
    s.signals.add(SIGTERM);
    s.signals.async_wait([&s](beast::error_code ec, int) {
      if (!ec) s.shut();
    });
  }
  s.accept();
  int threads = s.options.threads;
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads - 1));
  for (int i = 1; i < threads; ++i) pool.emplace_back([&s] { s.io.run(); });
  s.io.run();
  for (std::thread& t : pool) t.join();
}

}  // namespace truv::server
