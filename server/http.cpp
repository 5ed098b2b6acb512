#include "server/http.hpp"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <truv/truv.hpp>

namespace truv::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Text of the request for a log line: printable ASCII only, and short.
std::string loggable(std::string_view s) {
  std::string out;
  for (const char c : s.substr(0, 200)) out += c > ' ' && c < 127 ? c : '?';
  return out;
}

// The calculating threads: a fixed number, and a bounded queue in front of
// them, so that a burst of calculations is refused at once rather than
// queued without end.
class ComputePool {
 public:
  ComputePool(int threads, std::size_t queue) : max_queue_(queue), alive_(threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~ComputePool() {
    stop();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  bool submit(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_ || queue_.size() >= max_queue_) return false;
      queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

  // No more jobs; those queued still run (they see their cancel flags).
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
  }

  // Waits until every thread has ended or `until`; true when they all did
  // (they are joined), false when some are still calculating (they are
  // detached and left to the process's exit).
  bool join_until(Clock::time_point until) {
    stop();
    std::unique_lock<std::mutex> lock(mutex_);
    const bool all = done_.wait_until(lock, until, [this] { return alive_ == 0; });
    lock.unlock();
    for (std::thread& t : threads_) {
      if (all) {
        t.join();
      } else {
        t.detach();
      }
    }
    return all;
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        if (queue_.empty()) break;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --alive_;
    done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> queue_;
  std::size_t max_queue_;
  bool stopped_ = false;
  int alive_;
  std::vector<std::thread> threads_;
};

// Why a request's work was stopped.
enum class Stop { kNone, kDeadline, kGone, kStopping };

// The work of one request, shared by its connection and the thread that
// calculates it; a streamed answer passes through `parts`.
struct Job {
  std::atomic<bool> cancel{false};
  std::atomic<Stop> why{Stop::kNone};
  bool sweep = false;  // a table (a sweep or a batch): streamed, stopped with the server
  std::mutex mutex;  // guards parts, buffered
  std::condition_variable room;
  std::deque<std::string> parts;
  std::size_t buffered = 0;

  void stop(Stop reason) {
    Stop none = Stop::kNone;
    why.compare_exchange_strong(none, reason);
    {
      std::lock_guard<std::mutex> lock(mutex);
      cancel = true;
    }
    room.notify_all();
  }
};

// `threads`, or when 0 one per processor, at most 8.
int processors(int threads) {
  if (threads > 0) return threads;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// A calculation summing at most this many wheel-load levels takes well under
// a millisecond (the usual deck has a few hundred): the event loop answers it
// itself.
constexpr double kQuickLevels = 1000;
// And its request is short: reading a body of a megabyte can take tens of
// milliseconds (a usual request is 1 to 2 kB).
constexpr std::size_t kQuickBody = 16 << 10;

// What a connection is doing, for the choice of one to shed.
enum class Phase : int { kIdle, kHead, kBusy };

}  // namespace

class Session;

struct Server::State {
  struct Loop {
    net::io_context io{1};
    std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
  };
  struct Entry {
    std::weak_ptr<Session> session;
    std::string address;
  };

  ServeOptions options;
  // The connections, declared before the loops so that a connection ended
  // as its loop is destroyed still finds them.
  std::mutex mutex;  // guards sessions, per_address, connections, refusing
  std::unordered_map<Session*, Entry> sessions;
  std::unordered_map<std::string, int> per_address;
  int connections = 0, refusing = 0;
  std::atomic<bool> loops_done{false};
  int max_connections = 0;  // options.max_connections within the descriptor limit
  int max_per_client = 0;
  static constexpr int kMaxRefusing = 16;  // connections being answered 503 at once
  std::vector<std::unique_ptr<Loop>> loops;
  std::size_t next_loop = 0;
  tcp::acceptor acceptor;
  net::signal_set signals;
  net::steady_timer backoff, grace;
  std::unique_ptr<ComputePool> pool;
  std::atomic<bool> stopping{false};
  std::atomic<bool> abandoned{false};
  std::atomic<std::size_t> answer_bytes{0};  // answers made and not yet written
  Clock::time_point stop_time;
  std::vector<std::string> hosts;  // Host values of this server, lower case
  std::string port_suffix;         // ":8080"
  std::string server_header = "truv/" + std::string(version());

  State() : loops(make_loops()), acceptor(loops[0]->io), signals(loops[0]->io),
            backoff(loops[0]->io), grace(loops[0]->io) {}
  static std::vector<std::unique_ptr<Loop>> make_loops() {
    std::vector<std::unique_ptr<Loop>> v;
    v.push_back(std::make_unique<Loop>());
    return v;
  }

  bool host_ok(std::string_view host) const {
    const std::string h = lower(host);
    if (std::find(hosts.begin(), hosts.end(), h) != hosts.end()) return true;
    // Serving others, the names this machine is reached by are not known:
    // any name with the right port, and the origin checks still hold.
    if (!options.serve_others) return false;
    return (h.size() > port_suffix.size() && h.substr(h.size() - port_suffix.size()) == port_suffix) ||
           (port_suffix == ":80" && h.find(':') == std::string::npos);
  }

  void accept();
  void admit(tcp::socket socket);
  std::shared_ptr<Session> victim(const std::string* address);
  void shut();
  void finish();
  void ended(Session* session, bool refusing_session, const std::string& address);
};

// One connection: requests are read and answered one at a time; a read has
// a deadline from its first byte, the work of a request a deadline from its
// arrival, each write a timeout.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server::State& state, std::string address, bool refusing)
      : stream_(std::move(socket)),
        state_(state),
        timer_(stream_.get_executor()),
        address_(std::move(address)),
        refusing_(refusing) {}

  ~Session() {
    if (job_) job_->stop(Stop::kGone);
    state_.ended(this, refusing_, address_);
  }

  Phase phase() const { return phase_.load(); }
  // Chosen to be shed, or closed: not to be chosen again.
  bool leaving() const { return leaving_.load(); }
  bool choose() { return !leaving_.exchange(true); }
  std::int64_t since() const { return since_.load(); }

  void start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->wait_request(); });
  }

  // Closed to make room for another connection, unless it got busy since.
  void shed() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->phase_ != Phase::kBusy) return self->close();
      self->leaving_ = false;
    });
  }

  // The server stops: a connection waiting for its next request closes now;
  // one receiving a request goes on; a sweep is cancelled.
  void stop() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->phase_ == Phase::kIdle) return self->close();
      if (self->job_ && self->job_->sweep) self->job_->stop(Stop::kStopping);
    });
  }

  void close() {
    leaving_ = true;
    beast::error_code ignored;
    due_ = Due::kNone;
    timer_.cancel();
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void set_phase(Phase p) {
    phase_ = p;
    since_ = now_ns();
  }

  // What the connection's one timer stands for.
  enum class Due { kNone, kIdle, kRead, kWork, kWrite };

  // Every step of a request moves the connection's deadline; the timer is
  // set again only when it fires or a deadline comes sooner than it is set
  // for, so that the steps cost no timer system calls of their own.  Reads
  // are bounded by this timer rather than the stream's, so that a request
  // that runs out of time can still be answered 408.
  void due(Due what, Clock::time_point at) {
    due_ = what;
    due_at_ = at;
    if (armed_ && armed_at_ <= at) return;
    armed_ = true;
    armed_at_ = at;
    timer_.expires_at(at);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;  // set again, or closed
      self->armed_ = false;
      if (self->due_ == Due::kNone) return;
      if (Clock::now() < self->due_at_) return self->due(self->due_, self->due_at_);
      self->expire();
    });
  }
  void due_in(Due what, std::chrono::milliseconds after) { due(what, Clock::now() + after); }

  void expire() {
    const Due what = due_;
    due_ = Due::kNone;
    beast::error_code ignored;
    switch (what) {
      case Due::kRead:
        timed_out_ = true;
        stream_.socket().cancel(ignored);
        break;
      case Due::kWork:
        if (job_) job_->stop(Stop::kDeadline);
        break;
      case Due::kIdle:
      case Due::kWrite:
        close();
        break;
      case Due::kNone:
        break;
    }
  }

  void wait_request() {
    set_phase(Phase::kIdle);
    if (state_.stopping) return close();
    if (buffer_.size() > 0) return read_head();
    stream_.expires_never();
    due_in(Due::kIdle, refusing_ ? std::chrono::milliseconds(2000) : state_.options.idle_timeout);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              self->read_head();
                            });
  }

  void read_head() {
    set_phase(Phase::kHead);
    start_ = Clock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_.options.limits.max_header));
    parser_->body_limit(state_.options.limits.max_body);
    timed_out_ = false;
    due(Due::kRead, start_ + (refusing_ ? std::chrono::milliseconds(2000)
                                        : state_.options.request_timeout));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->on_header(ec);
                            });
  }

  // The checks that need only the head, before its body is read.
  std::optional<Answer> refusal(const http::request_parser<http::string_body>::value_type& h) {
    if (refusing_) return error_answer(503, "too many connections, try again later");
    std::size_t hosts = 0;
    std::string_view host;
    for (const auto& f : h) {
      if (f.name() == http::field::host) {
        ++hosts;
        host = trim(std::string_view(f.value().data(), f.value().size()));
      }
    }
    if (hosts > 1) return error_answer(400, "the request has more than one Host header");
    if (hosts == 0 && h.version() >= 11) return error_answer(400, "the request has no Host header");
    // Codings other than chunked are not decoded; chunked twice is malformed.
    int chunked = 0;
    for (const auto& f : h) {
      if (f.name() != http::field::transfer_encoding) continue;
      std::string_view list(f.value().data(), f.value().size());
      while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string coding = lower(trim(list.substr(0, comma)));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (coding.empty()) continue;
        if (coding != "chunked") {
          return error_answer(501, "the transfer coding '" + loggable(coding) + "' is not supported");
        }
        ++chunked;
      }
    }
    if (chunked > 1) return error_answer(400, "the request body is chunked more than once");
    // Only pages of this server, by this server's own address: a page of
    // another origin, or one that reaches it by a name of its own (DNS
    // rebinding), is refused.
    if (hosts == 1 && !state_.host_ok(host)) {
      return error_answer(403, "the Host '" + loggable(host) + "' is not this server's address");
    }
    const std::string_view method(h.method_string().data(), h.method_string().size());
    if (method != "GET" && method != "HEAD") {
      const auto origin = h.find(http::field::origin);
      if (origin != h.end() &&
          lower(trim(std::string_view(origin->value().data(), origin->value().size()))) !=
              "http://" + lower(host)) {
        return error_answer(403, "requests from other origins are refused");
      }
      const std::string_view target(h.target().data(), h.target().size());
      if (method == "POST" && target.rfind("/api/", 0) == 0) {
        // A page of another origin cannot send this type without asking
        // first, and the server grants no such request.
        const std::string_view type(h[http::field::content_type].data(),
                                    h[http::field::content_type].size());
        if (lower(trim(type.substr(0, type.find(';')))) != "application/json") {
          return error_answer(415, "the request body must be sent as application/json");
        }
      }
    }
    return std::nullopt;
  }

  void on_header(beast::error_code ec) {
    if (ec) return on_read_error(ec);
    const auto& header = parser_->get();
    if (auto refused = refusal(header)) return reply(*refused, false);
    if (beast::iequals(header[http::field::expect], "100-continue")) {
      // The client waits for this before it sends the body.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(stream_, net::buffer(kContinue),
                       [self = shared_from_this()](beast::error_code e, std::size_t) {
                         if (e) return self->close();
                         self->read_body();
                       });
      return;
    }
    read_body();
  }

  void read_body() {
    stream_.expires_never();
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
    if (timed_out_) {
      if (!stream_.socket().is_open()) return;
      return reply(error_answer(408, "the request did not arrive in time"), false);
    }
    const bool malformed = ec.category() == make_error_code(http::error::bad_method).category() &&
                           ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed) return reply(error_answer(400, "malformed HTTP request: " + ec.message()), false);
    // Closed by the client, by a stop, by the network, or shed.
    close();
  }

  void on_read(beast::error_code ec) {
    if (ec) return on_read_error(ec);
    set_phase(Phase::kBusy);
    auto& request = parser_->get();
    ++requests_;
    method_ = std::string(request.method_string());
    target_ = std::string(request.target());
    head_only_ = method_ == "HEAD";
    http10_ = request.version() == 10;
    keep_alive_ = request.keep_alive() && !state_.stopping &&
                  requests_ < state_.options.max_requests_per_connection;
    const std::string_view path = std::string_view(target_).substr(0, target_.find('?'));
    if (path == "/healthz") {
      return reply(Answer{200, "application/json", "{\"status\": \"ok\"}\n", {}}, keep_alive_);
    }
    if (method_ != "POST") {
      // The page, its files and the catalogue: at once, from memory.
      return reply(answer(head_only_ ? "GET" : method_, target_, request.body(),
                          state_.options.limits),
                   keep_alive_);
    }
    // What is quick is answered here: handing it to another thread and back
    // would cost more than the calculation.  Everything longer goes to the
    // calculating threads.
    if (request.body().size() <= kQuickBody) {
      Work quick;
      quick.quick_levels = kQuickLevels;
      Answer a = answer(method_, target_, request.body(), state_.options.limits, quick);
      if (a.status != 0) return reply(a, keep_alive_);
    }
    compute(std::move(request.body()));
  }

  void compute(std::string body) {
    if (state_.answer_bytes.load() > state_.options.max_answer_memory) {
      return reply(error_answer(503, "the server holds too many answers, try again later"),
                   keep_alive_);
    }
    auto job = std::make_shared<Job>();
    const std::string_view path = std::string_view(target_).substr(0, target_.find('?'));
    job->sweep = path == "/api/sweep" || path == "/api/batch";
    if (job->sweep && state_.stopping) job->stop(Stop::kStopping);
    job_ = job;
    stream_started_ = false;
    writing_ = false;
    const bool queued = state_.pool->submit(
        [self = shared_from_this(), job, body = std::move(body), method = method_,
         target = target_] {
          Answer a;
          if (job->cancel) {
            a = error_answer(503, "the request was cancelled");
          } else {
            Work work;
            work.cancel = &job->cancel;
            if (job->sweep) {
              work.stream = [self, job](std::string_view part) { return self->push(*job, part); };
            }
            a = answer(method, target, body, self->state_.options.limits, work);
          }
          net::post(self->stream_.get_executor(),
                    [self, a = std::move(a)]() mutable { self->on_answer(std::move(a)); });
        });
    if (!queued) {
      job_.reset();
      return reply(error_answer(503, "the server is busy, try again later"), keep_alive_);
    }
    // The deadline counts from the request's arrival.
    due(Due::kWork, start_ + state_.options.deadline);
    watch(job);
  }

  // While a request is calculated, a client that goes away cancels it.
  void watch(const std::shared_ptr<Job>& job) {
    stream_.socket().async_wait(
        tcp::socket::wait_read, [self = shared_from_this(), job](beast::error_code ec) {
          if (self->job_ != job) return;
          if (ec) return job->stop(Stop::kGone);
          const int fd = self->stream_.socket().native_handle();
          char c;
          const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return job->stop(Stop::kGone);
          }
          if (n > 0) {
            // The next request, sent early: kept for later, within the
            // bounds of one request.
            const std::size_t room = state_room(*self);
            if (room == 0) return;
            auto space = self->buffer_.prepare(std::min<std::size_t>(room, 16384));
            const ssize_t got = ::recv(fd, space.data(), space.size(), MSG_DONTWAIT);
            if (got > 0) self->buffer_.commit(static_cast<std::size_t>(got));
          }
          self->watch(job);
        });
  }

  static std::size_t state_room(const Session& s) {
    const std::size_t cap = s.state_.options.limits.max_header + s.state_.options.limits.max_body;
    return s.buffer_.size() >= cap ? 0 : cap - s.buffer_.size();
  }

  // From the calculating thread: a part of a streamed answer, waiting while
  // the client has not read what it already holds.
  bool push(Job& job, std::string_view part) {
    std::unique_lock<std::mutex> lock(job.mutex);
    while (job.buffered >= state_.options.stream_buffer && !job.cancel) {
      job.room.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (job.cancel) return false;
    job.parts.emplace_back(part);
    job.buffered += part.size();
    state_.answer_bytes += part.size();
    lock.unlock();
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->pump(); });
    return true;
  }

  // Writes the parts of a streamed answer as chunks, one write at a time.
  void pump() {
    if (writing_ || !job_) return;
    std::string out;
    std::size_t taken = 0;
    {
      std::lock_guard<std::mutex> lock(job_->mutex);
      while (!job_->parts.empty()) {
        const std::string& p = job_->parts.front();
        char size[24];
        std::snprintf(size, sizeof size, "%zx\r\n", p.size());
        out += size;
        out += p;
        out += "\r\n";
        taken += p.size();
        job_->parts.pop_front();
      }
    }
    if (taken == 0 && !final_) return;
    if (!stream_started_) {
      stream_started_ = true;
      status_ = 200;
      out = head_text(Answer{200, "text/csv; charset=utf-8", {}, {}}, keep_alive_, true) + out;
    }
    bool last = false;
    if (final_) {
      out += *final_;
      final_.reset();
      last = true;
    }
    writing_ = true;
    sent_ += taken;
    out_ = std::move(out);
    if (last) due_in(Due::kWrite, state_.options.write_timeout);
    net::async_write(stream_, net::buffer(out_),
                     [self = shared_from_this(), taken, last](beast::error_code ec, std::size_t) {
                       self->state_.answer_bytes -= taken;
                       {
                         std::lock_guard<std::mutex> lock(self->job_->mutex);
                         self->job_->buffered -= taken;
                       }
                       self->job_->room.notify_all();
                       self->writing_ = false;
                       if (ec) {
                         self->job_->stop(Stop::kGone);
                         return self->close();
                       }
                       if (last) return self->done(self->keep_alive_);
                       self->pump();
                     });
  }

  void on_answer(Answer a) {
    const std::shared_ptr<Job> job = job_;
    const Stop why = job->why.load();
    if (a.status == 503 && why != Stop::kNone) {
      if (why == Stop::kGone) {
        // Nobody to answer; logged as "client closed the request".
        status_ = 499;
        sent_ = 0;
        log();
        job->stop(Stop::kGone);
        return close();
      }
      a = error_answer(503, why == Stop::kStopping
                                ? std::string("the server is stopping")
                                : "the request ran past its deadline of " +
                                      std::to_string(state_.options.deadline.count()) + " ms");
      keep_alive_ = keep_alive_ && why != Stop::kStopping;
    }
    if (stream_started_) {
      if (a.status != 200) {
        // Cut short: the client sees a table without its last chunk.
        job->stop(Stop::kGone);
        return close();
      }
      std::string tail;
      if (!a.body.empty()) {
        char size[24];
        std::snprintf(size, sizeof size, "%zx\r\n", a.body.size());
        tail = size + a.body + "\r\n";
      }
      tail += "0\r\n\r\n";
      sent_ += a.body.size();
      final_ = std::move(tail);
      due_in(Due::kWrite, state_.options.write_timeout);
      return pump();
    }
    if (!writing_) {
      beast::error_code ignored;
      stream_.socket().cancel(ignored);  // the watch for a disconnect
    }
    job_.reset();
    reply(a, keep_alive_);
  }

  std::string head_text(const Answer& a, bool keep_alive, bool chunked) {
    http::response<http::empty_body> r(static_cast<http::status>(a.status), 11);
    r.set(http::field::server, state_.server_header);
    r.set(http::field::content_type, a.content_type);
    r.set(http::field::cache_control, "no-store");
    r.set("X-Content-Type-Options", "nosniff");
    r.set("Referrer-Policy", "no-referrer");
    if (a.content_type.rfind("text/html", 0) == 0) {
      // The page runs only its own script and talks only to this server; the
      // drawing is shown from a blob.
      r.set("Content-Security-Policy",
            "default-src 'none'; script-src 'self'; style-src 'self'; "
            "img-src 'self' blob:; connect-src 'self' blob:; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    }
    if (!a.allow.empty()) r.set(http::field::allow, a.allow);
    if (a.status == 503) r.set(http::field::retry_after, "1");
    if (chunked) {
      r.set(http::field::transfer_encoding, "chunked");
    } else {
      r.set(http::field::content_length, std::to_string(a.body.size()));
    }
    if (!keep_alive) {
      r.set(http::field::connection, "close");
    } else if (http10_) {
      r.set(http::field::connection, "keep-alive");
    }
    std::ostringstream text;
    text << r.base();
    return text.str();
  }

  void reply(const Answer& a, bool keep_alive) {
    set_phase(Phase::kBusy);
    status_ = a.status;
    if (method_.empty() && parser_) {
      // Refused before the request was whole: what is known of it.
      method_ = std::string(parser_->get().method_string());
      target_ = std::string(parser_->get().target());
      head_only_ = method_ == "HEAD";
      http10_ = parser_->get().version() == 10;
    }
    out_ = head_text(a, keep_alive, false);
    if (!head_only_) out_ += a.body;
    sent_ = head_only_ ? 0 : a.body.size();
    const std::size_t held = out_.size();
    state_.answer_bytes += held;
    due_in(Due::kWrite, state_.options.write_timeout);
    net::async_write(stream_, net::buffer(out_),
                     [self = shared_from_this(), keep_alive, held](beast::error_code ec,
                                                                   std::size_t) {
                       self->state_.answer_bytes -= held;
                       if (ec) return self->close();
                       self->done(keep_alive);
                     });
  }

  void log() {
    if (state_.options.log) {
      const auto us =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
      std::fprintf(stderr, "%s %s %d %zu %lld\n", loggable(method_).c_str(),
                   loggable(target_).c_str(), status_, sent_, static_cast<long long>(us));
    }
  }

  void done(bool keep_alive) {
    log();
    method_.clear();
    target_.clear();
    job_.reset();
    out_.clear();
    out_.shrink_to_fit();
    if (keep_alive) return wait_request();
    drain();
  }

  // After an answer that closes the connection: stop sending, and read and
  // drop what the client still sends for a moment, so that it gets the
  // answer rather than a reset.
  void drain() {
    set_phase(Phase::kIdle);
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

  beast::tcp_stream stream_;
  Server::State& state_;
  net::steady_timer timer_;
  Due due_ = Due::kNone;
  Clock::time_point due_at_, armed_at_;
  bool armed_ = false;
  std::string address_;
  bool refusing_;  // answers its one request 503
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::atomic<Phase> phase_{Phase::kIdle};
  std::atomic<bool> leaving_{false};
  std::atomic<std::int64_t> since_{0};
  bool timed_out_ = false;
  int requests_ = 0;
  Clock::time_point start_ = Clock::now();
  std::string method_, target_;
  bool head_only_ = false, http10_ = false, keep_alive_ = false;
  std::shared_ptr<Job> job_;
  bool stream_started_ = false, writing_ = false;
  std::optional<std::string> final_;
  std::string out_;
  int status_ = 0;
  std::size_t sent_ = 0;
  std::size_t drained_ = 0;
  std::array<char, 16384> scratch_{};
};

void Server::State::ended(Session* session, bool refusing_session, const std::string& address) {
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    sessions.erase(session);
    if (refusing_session) {
      --refusing;
    } else {
      --connections;
      auto it = per_address.find(address);
      if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
    }
    last = stopping && connections == 0 && refusing == 0;
  }
  if (last && !loops_done) net::post(loops[0]->io, [this] { finish(); });
}

// The connection to close for a new one: the longest idle, else the one
// that has taken longest over a request head (at least a second); from
// `address` when given.
std::shared_ptr<Session> Server::State::victim(const std::string* address) {
  // Taken out under the lock, looked at outside it: the last reference to
  // a session may go here, and its end takes the lock.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& [raw, entry] : sessions) {
      if (address && entry.address != *address) continue;
      if (auto s = entry.session.lock()) open.push_back(std::move(s));
    }
  }
  std::shared_ptr<Session> best;
  int best_rank = 2;
  std::int64_t best_since = 0;
  const std::int64_t slow = now_ns() - std::int64_t{1000000000};
  for (auto& s : open) {
    if (s->leaving()) continue;
    const Phase p = s->phase();
    const std::int64_t since = s->since();
    int rank = 2;
    if (p == Phase::kIdle) rank = 0;
    if (p == Phase::kHead && since < slow) rank = 1;
    if (rank == 2) continue;
    if (rank < best_rank || (rank == best_rank && since < best_since)) {
      best = s;
      best_rank = rank;
      best_since = since;
    }
  }
  // Taken by another accept at the same time: none this time.
  if (best && !best->choose()) return nullptr;
  return best;
}

void Server::State::admit(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;
  const std::string address = peer.address().to_string();
  std::shared_ptr<Session> session, shed;
  bool mine_full = false, all_full = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = per_address.find(address);
    mine_full = it != per_address.end() && it->second >= max_per_client;
    all_full = connections >= max_connections;
  }
  if (mine_full || all_full) shed = victim(mine_full ? &address : nullptr);
  const bool refuse = (mine_full || all_full) && !shed;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuse) {
      if (refusing >= kMaxRefusing) return;  // closed: no room even to say so
      ++refusing;
    } else {
      ++connections;
      ++per_address[address];
    }
    session = std::make_shared<Session>(std::move(socket), *this, address, refuse);
    if (!refuse) sessions.emplace(session.get(), Entry{session, address});
  }
  if (shed) shed->shed();
  session->start();
}

void Server::State::accept() {
  Loop& loop = *loops[next_loop++ % loops.size()];
  acceptor.async_accept(loop.io, [this](beast::error_code ec, tcp::socket socket) {
    if (stopping || !acceptor.is_open()) return;
    if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
        ec == net::error::no_memory || ec.value() == ENFILE) {
      // Out of descriptors: make room, and wait a moment rather than spin.
      if (auto shed = victim(nullptr)) shed->shed();
      backoff.expires_after(std::chrono::milliseconds(50));
      backoff.async_wait([this](beast::error_code e) {
        if (!e) accept();
      });
      return;
    }
    if (!ec) admit(std::move(socket));
    accept();
  });
}

void Server::State::shut() {
  if (stopping.exchange(true)) return;
  stop_time = Clock::now();
  net::post(loops[0]->io, [this] {
    beast::error_code ignored;
    acceptor.close(ignored);
    backoff.cancel();
    std::vector<std::shared_ptr<Session>> open;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (auto& [raw, entry] : sessions) {
        if (auto s = entry.session.lock()) open.push_back(std::move(s));
      }
    }
    for (auto& s : open) s->stop();
    grace.expires_at(stop_time + options.stop_grace);
    grace.async_wait([this](beast::error_code ec) {
      if (ec) return;
      abandoned = true;
      for (auto& loop : loops) loop->io.stop();
    });
    bool none;
    {
      std::lock_guard<std::mutex> lock(mutex);
      none = connections == 0 && refusing == 0;
    }
    if (none) finish();
  });
}

// Every connection has ended after a stop: the loops may return.
void Server::State::finish() {
  grace.cancel();
  beast::error_code ignored;
  // From here a signal ends the process as it would without the server.
  signals.cancel(ignored);
  signals.clear(ignored);
  for (auto& loop : loops) loop->guard.reset();
}

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}
Server::~Server() {
  // Threads abandoned at a stop still refer to the state: it stays.
  if (state_->abandoned) (void)state_.release();
}

std::variant<std::unique_ptr<Server>, std::string> Server::listen(const ServeOptions& options) {
  beast::error_code ec;
  std::string host = options.host == "localhost" ? "127.0.0.1" : options.host;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const net::ip::address address = net::ip::make_address(host, ec);
  if (ec) return "--host: '" + options.host + "' is not a numeric IPv4 or IPv6 address";
  if (!address.is_loopback() && !options.serve_others) {
    return "--host " + options.host +
           " would serve other machines; give --serve-others as well to do that";
  }
  auto state = std::make_unique<State>();
  state->options = options;
  const int loops = options.io_threads > 0 ? options.io_threads : processors(options.threads);
  for (int i = 1; i < loops; ++i) {
    state->loops.push_back(std::make_unique<State::Loop>());
  }
  for (auto& loop : state->loops) loop->guard.emplace(loop->io.get_executor());

  // Every connection takes a descriptor: the cap stays below their limit,
  // raised as far as the system lets it.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const rlim_t want = std::min<rlim_t>(files.rlim_max, 65536);
    if (files.rlim_cur < want) {
      rlimit raised = files;
      raised.rlim_cur = want;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
  }
  const long room = files.rlim_cur == RLIM_INFINITY ? 1L << 20
                                                    : static_cast<long>(files.rlim_cur) - 32 -
                                                          State::kMaxRefusing;
  state->max_connections =
      static_cast<int>(std::max(1L, std::min<long>(options.max_connections, room)));
  state->max_per_client = options.max_per_client > 0 ? options.max_per_client
                                                     : std::max(8, state->max_connections / 8);

  const tcp::endpoint endpoint(address, options.port);
  auto& acceptor = state->acceptor;
  if (acceptor.open(endpoint.protocol(), ec) ||
      acceptor.set_option(net::socket_base::reuse_address(true), ec) ||
      acceptor.bind(endpoint, ec) || acceptor.listen(net::socket_base::max_listen_connections, ec)) {
    return "cannot listen on " + options.host + " port " + std::to_string(options.port) + ": " +
           ec.message();
  }
  const tcp::endpoint bound = acceptor.local_endpoint();
  const std::string port = std::to_string(bound.port());
  const std::string literal = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                      : bound.address().to_string();
  state->port_suffix = ":" + port;
  for (const std::string& name : {literal, std::string("localhost")}) {
    state->hosts.push_back(lower(name) + ":" + port);
    if (port == "80") state->hosts.push_back(lower(name));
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

bool Server::abandoned() const { return state_->abandoned; }

void Server::stop() { state_->shut(); }

void Server::run() {
  State& s = *state_;
  const int threads = processors(s.options.threads);
  const std::size_t queue =
      s.options.queue > 0 ? static_cast<std::size_t>(s.options.queue)
                          : std::max<std::size_t>(64, 8 * static_cast<std::size_t>(threads));
  s.pool = std::make_unique<ComputePool>(threads, queue);
  if (s.options.stop_on_signals) {
    s.signals.add(SIGINT);
    s.signals.add(SIGTERM);
    s.signals.async_wait([&s](beast::error_code ec, int) {
      if (ec) return;
      s.shut();
      // A second signal, however soon, ends the process at once.
      s.signals.async_wait([](beast::error_code e, int number) {
        if (e) return;
        std::fflush(stdout);
        std::_Exit(128 + number);
      });
    });
  }
  s.accept();
  std::vector<std::thread> loops;
  for (std::size_t i = 1; i < s.loops.size(); ++i) {
    loops.emplace_back([&s, i] { s.loops[i]->io.run(); });
  }
  s.loops[0]->io.run();
  for (std::thread& t : loops) t.join();
  s.loops_done = true;
  const Clock::time_point end = s.stop_time + s.options.stop_grace + std::chrono::milliseconds(150);
  if (!s.pool->join_until(end)) {
    s.abandoned = true;
    (void)s.pool.release();
  }
}

}  // namespace truv::server
