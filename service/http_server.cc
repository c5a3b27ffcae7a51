/*
 * Runs the service's HTTP listener on cpp-httplib with its own socket stream. Each accepted socket
 * is wrapped in DeadlineSocketStream and passed to Serve. Serve loops over kept-alive requests: it
 * waits under the idle deadline, starts the header deadline, then lets process_request parse and
 * route. The pre-routing handler finds the stream through the thread-local current_stream and
 * switches it to the body deadline. Every route ends in one lambda that maps the httplib request
 * to a ServiceRequest and copies the ServiceReply back.
 */
#include "service/http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace corvane {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kWriteTimeoutMs = 5000;  // each write, as cpp-httplib
// Because each slice is at most this long, a stop is noticed within about 100 ms.
constexpr int64_t kStopCheckMs = 100;  // how often an idle wait looks at Stop

// The stream being served on this thread, so that the pre-routing handler
// (called once the headers are read) can move it to its body deadline.
thread_local RequestStream* current_stream = nullptr;

// An address of any other family leaves ip empty and port as it was.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// A socket read with deadlines for whole phases, through a small buffer
// (cpp-httplib reads header lines a byte at a time).
class DeadlineSocketStream : public RequestStream {
 public:
  // `stopping` answers true once the server stops: a kept-alive connection
  // waiting for its next request is then given up at once.
  DeadlineSocketStream(int fd, const ReadDeadlines& deadlines,
                       std::function<bool()> stopping)
      : fd_(fd), deadlines_(deadlines), stopping_(std::move(stopping)) {}

  // For example, with idle_ms 5000 it polls in slices of up to 100 ms, checking stopping_ before
  // each slice. It returns when bytes arrive, the peer closes, or 5 s pass. A slice that times out
  // without data is not a close, so the loop goes on.
  bool WaitForRequest() override {
    const int64_t idle_end = NowMs() + deadlines_.idle_ms;
    for (;;) {
      if (stopping_()) return false;
      const int64_t now = NowMs();
      if (now >= idle_end) return false;
      deadline_ms_ = std::min(idle_end, now + kStopCheckMs);
      if (Fill()) return true;
      if (begin_ == end_ && closed_) return false;
    }
  }
  // One deadline covers all header reads together, so a peer that sends bytes slowly cannot
  // stretch it.
  void StartHeaders() override {
    deadline_ms_ = NowMs() + deadlines_.header_ms;
  }
  void StartBody() override { deadline_ms_ = NowMs() + deadlines_.body_ms; }

  bool is_readable() const override {
    return begin_ < end_ || WaitFor(POLLIN, deadline_ms_);
  }
  bool is_writable() const override {
    // Each check allows a fresh 5 s from now, not a shared phase deadline.
    return WaitFor(POLLOUT, NowMs() + kWriteTimeoutMs);
  }

  ssize_t read(char* ptr, size_t size) override {
    // Returns -1 when nothing arrives before the current phase deadline or the peer closed.
    // Otherwise it copies at most what is buffered, so it may return fewer bytes than asked.
    if (begin_ == end_ && !Fill()) return -1;
    const size_t n = std::min(size, end_ - begin_);
    std::copy(buffer_ + begin_, buffer_ + begin_ + n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
      // The count returned may be less than size.
      const ssize_t n = send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      AddressOf(address, ip, port);
    }
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      AddressOf(address, ip, port);
    }
  }
  socket_t socket() const override { return fd_; }

 private:
  // Waits until fd_ is ready for `events` or the deadline passed.
  bool WaitFor(short events, int64_t deadline_ms) const {
    for (;;) {
      // left is recomputed on each pass, so an interrupted poll resumes with only the time that
      // remains.
      const int64_t left = deadline_ms - NowMs();
      if (left <= 0) return false;
      pollfd entry = {fd_, events, 0};
      const int ready = poll(&entry, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0;
    }
  }

  // Reads what has arrived into the empty buffer before the deadline.
  bool Fill() {
    if (begin_ < end_) return true;
    begin_ = end_ = 0;
    for (;;) {
      if (!WaitFor(POLLIN, deadline_ms_)) return false;
      const ssize_t n = recv(fd_, buffer_, sizeof(buffer_), 0);
      if (n < 0 && errno == EINTR) continue;
      // recv returns 0 on an orderly close and a negative value on failure, and both mark closed_.
      // A timeout in WaitFor does not.
      if (n <= 0) {
        closed_ = true;
        return false;
      }
      end_ = static_cast<size_t>(n);
      return true;
    }
  }

  int fd_;
  // This refers to the server's deadlines, so the stream must not outlive the server object.
  const ReadDeadlines& deadlines_;
  std::function<bool()> stopping_;
  int64_t deadline_ms_ = 0;
  bool closed_ = false;  // the peer closed or the connection failed
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace

ServiceHttpServer::ServiceHttpServer(RequestHandler handler,
                                     ReadDeadlines deadlines)
    : deadlines_(deadlines) {
  auto serve = [handler = std::move(handler)](const httplib::Request& req,
                                              httplib::Response& res) {
    ServiceReply reply;
    // Targets such as "*" or an absolute URL get 400 here, before the handler sees them.
    if (req.target.empty() || req.target[0] != '/') {
      reply = TextReply(400, "malformed request target");
    } else {
      ServiceRequest request;
      request.method = req.method;
      request.path = req.path;
      // The query is everything after the first '?' of the raw target; with no '?' it stays empty.
      const size_t mark = req.target.find('?');
      if (mark != std::string::npos) {
        request.query = req.target.substr(mark + 1);
      }
      request.body = req.body;
      request.content_type = req.get_header_value("Content-Type");
      request.host = req.get_header_value("Host");
      try {
        reply = handler(request);
      } catch (const std::exception&) {
        reply = TextReply(500, "internal error");
      }
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
  };
  Get(".*", serve);
  Post(".*", serve);
  Put(".*", serve);
  Delete(".*", serve);
  set_payload_max_length(1 << 20);
  set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    if (current_stream) current_stream->StartBody();
    // Unhandled lets routing continue to the handlers registered above.
    return HandlerResponse::Unhandled;
  });
  if (deadlines_.worker_threads > 0) {
    const size_t workers = static_cast<size_t>(deadlines_.worker_threads);
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  }
}

void ServiceHttpServer::Serve(RequestStream& stream) {
  // left == 1 tells process_request this is the last request, so the connection is closed after
  // it.
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.WaitForRequest()) return;
    stream.StartHeaders();
    bool closed = false;
    // Set only around process_request, so the pre-routing handler on this same thread reaches this
    // stream and no other.
    current_stream = &stream;
    const bool ok =
        process_request(stream, left == 1, closed, [](httplib::Request&) {});
    current_stream = nullptr;
    if (!ok || closed) return;
  }
}

bool ServiceHttpServer::process_and_close_socket(socket_t sock) {
  DeadlineSocketStream stream(sock, deadlines_,
                              [this] { return svr_sock_ == INVALID_SOCKET; });
  Serve(stream);
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return true;
}

}  // namespace corvane
