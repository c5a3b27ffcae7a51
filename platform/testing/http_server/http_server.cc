/*
 * A loopback HTTP/1.1 server for tests, with one acceptor thread, one thread per connection, and
 * handlers matched by exact path. The acceptor polls the listening socket and a wake pipe, starts
 * a Connection thread for each client and joins finished ones. Each connection thread buffers
 * input, parses requests with ParseRequest, records them, calls the handler and writes the result
 * through Reply. mutex_ guards the handlers, recorded requests, connection list and count; the
 * destructor stops the acceptor first, then shuts down and joins every connection.
 */
#include "platform/testing/http_server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <utility>

namespace corvane {
namespace {

// Loops until every byte is sent and retries on EINTR; MSG_NOSIGNAL turns a closed peer into an
// error instead of SIGPIPE.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Writes body bytes to the socket, framed as chunks or not, and stops after
// `limit` payload bytes when limit >= 0.
class SocketBodyWriter : public BodyWriter {
 public:
  SocketBodyWriter(int fd, bool chunked, int64_t limit,
                   const std::atomic<bool>* stopping)
      : fd_(fd), chunked_(chunked), limit_(limit), stopping_(stopping) {}

  bool Write(const char* data, size_t size) override {
    // Once cut, or while the server is stopping, nothing more is written.
    if (cut_ || stopping_->load()) return false;
    // A write that reaches or passes the limit is shortened to what remains and marks the body
    // cut: with a limit of 5 and 8 bytes, 5 go out and Write returns false.
    if (limit_ >= 0 && written_ + static_cast<int64_t>(size) >= limit_) {
      size = static_cast<size_t>(limit_ - written_);
      cut_ = true;
    }
    if (size > 0) {
      if (chunked_) {
        char prefix[32];
        // Each chunk is framed by its hex size: 26 bytes go out as 1a\r\n, the payload, then \r\n.
        int n = std::snprintf(prefix, sizeof prefix, "%zx\r\n", size);
        if (!SendAll(fd_, prefix, static_cast<size_t>(n))) return false;
      }
      if (!SendAll(fd_, data, size)) return false;
      if (chunked_ && !SendAll(fd_, "\r\n", 2)) return false;
      written_ += static_cast<int64_t>(size);
    }
    return !cut_;
  }

  // Ends a chunked body; false when the body was cut or the client is gone.
  bool Finish() {
    if (cut_) return false;
    // Sends the zero-size last chunk for a chunked body; a plain body needs nothing more.
    return !chunked_ || SendAll(fd_, "0\r\n\r\n", 5);
  }

  bool cut() const { return cut_; }

 private:
  int fd_;
  bool chunked_;
  int64_t limit_;
  const std::atomic<bool>* stopping_;
  int64_t written_ = 0;
  bool cut_ = false;
};

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // On any failure the socket is closed and no acceptor thread starts.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    ::close(fd);
    return;
  }
  port_ = ntohs(address.sin_port);
  listen_fd_ = fd;
  // The acceptor starts last, after listen_fd_ and the wake pipe are ready.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // stopping_ is set before the acceptor is woken, so its loop ends once poll returns.
  stopping_ = true;
  if (acceptor_.joinable()) {
    char byte = 1;
    // One byte on the wake pipe unblocks poll in AcceptLoop.
    while (::write(wake_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    acceptor_.join();
  }
  // Moving the list out under the lock lets the joins run without holding mutex_; the acceptor has
  // already ended, so no new connection can be added.
  std::list<std::unique_ptr<Connection>> connections;
  {
    MutexLock lock(mutex_);
    connections.swap(connections_);
  }
  // Shutting down every socket first unblocks all waiting recv calls before any join.
  for (auto& connection : connections) {
    ::shutdown(connection->fd, SHUT_RDWR);
  }
  for (auto& connection : connections) {
    connection->thread.join();
    ::close(connection->fd);
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (int fd : wake_pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

std::string LoopbackHttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackHttpServer::Url(std::string_view target) const {
  return BaseUrl() + std::string(target);
}

void LoopbackHttpServer::Handle(const std::string& path, Handler handler) {
  MutexLock lock(mutex_);
  handlers_[path] = std::move(handler);
}

void LoopbackHttpServer::Serve(const std::string& path,
                               ServerResponse response) {
  // Each request gets a copy of the same fixed response.
  Handle(path, [response = std::move(response)](const ServerRequest&) {
    return response;
  });
}

std::vector<ServerRequest> LoopbackHttpServer::Requests() const {
  MutexLock lock(mutex_);
  return requests_;
}

size_t LoopbackHttpServer::RequestCount() const {
  MutexLock lock(mutex_);
  return requests_.size();
}

void LoopbackHttpServer::ClearRequests() {
  MutexLock lock(mutex_);
  requests_.clear();
}

size_t LoopbackHttpServer::ConnectionCount() const {
  MutexLock lock(mutex_);
  return connection_count_;
}

LoopbackHttpServer::Handler LoopbackHttpServer::FindHandler(
    const std::string& path) const {
  MutexLock lock(mutex_);
  auto it = handlers_.find(path);
  // A copy is returned so the handler runs after the lock is released; an empty Handler means no
  // match.
  return it == handlers_.end() ? Handler() : it->second;
}

void LoopbackHttpServer::ReapFinished() {
  MutexLock lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    // Only threads that set done are joined, so the join waits just for a thread that has finished
    // serving; the socket is closed after that join, here or in the destructor, so its descriptor
    // number is not reused while the thread still holds it.
    if ((*it)->done.load()) {
      (*it)->thread.join();
      ::close((*it)->fd);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_.load()) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A byte on the wake pipe or the stop flag ends the loop without accepting.
    if (fds[1].revents != 0 || stopping_.load()) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // TCP_NODELAY sends small replies and chunks at once instead of holding them back to coalesce.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Finished connections are joined before each new one is added, so the list does not grow with
    // every closed client.
    ReapFinished();
    MutexLock lock(mutex_);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection* raw = connection.get();
    connections_.push_back(std::move(connection));
    ++connection_count_;
    // When serving ends the thread shuts the socket down, so the client sees the close, and then
    // sets done for ReapFinished.
    raw->thread = std::thread([this, raw] {
      ServeConnection(raw);
      ::shutdown(raw->fd, SHUT_RDWR);
      raw->done = true;
    });
  }
}

void LoopbackHttpServer::ServeConnection(Connection* connection) {
  const int fd = connection->fd;
  std::string input;
  // continue_sent limits the 100 Continue reply to one per request; it is reset after each
  // complete request.
  bool continue_sent = false;
  char buffer[64 * 1024];
  while (!stopping_.load()) {
    ServerRequest request;
    size_t consumed = 0;
    bool head_complete = false;
    ParseStatus status =
        ParseRequest(input, &request, &consumed, &head_complete);
    if (status == ParseStatus::kError) {
      ServerResponse bad;
      bad.status = 400;
      bad.body = "bad request";
      bad.close_connection = true;
      // A malformed or oversized request gets a 400 reply and the connection ends.
      Reply(fd, request, bad);
      return;
    }
    if (status == ParseStatus::kNeedMore) {
      // Once the head is whole and the client asked with Expect: 100-continue, the interim reply
      // goes out before the body is awaited.
      if (head_complete && !continue_sent) {
        const std::string* expect = request.Header("Expect");
        if (expect != nullptr && SameAsciiNoCase(*expect, "100-continue")) {
          static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
          if (!SendAll(fd, kContinue, sizeof kContinue - 1)) return;
          continue_sent = true;
        }
      }
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes, meaning the client closed, or an error ends the connection.
      if (n <= 0) return;
      input.append(buffer, static_cast<size_t>(n));
      continue;
    }
    input.erase(0, consumed);
    continue_sent = false;
    {
      MutexLock lock(mutex_);
      // Recorded before the handler runs, so requests answered with 404 are recorded too.
      requests_.push_back(request);
    }
    ServerResponse response;
    if (Handler handler = FindHandler(request.path)) {
      try {
        // A std::exception from the handler becomes a 500 reply; other exception types are not
        // caught here.
        response = handler(request);
      } catch (const std::exception&) {
        response = ServerResponse();
        response.status = 500;
        response.body = "handler failed";
      }
    } else {
      response.status = 404;
      response.body = "not found";
    }
    // Reply returns false when the connection must close.
    if (!Reply(fd, request, response)) return;
  }
}

bool LoopbackHttpServer::Reply(int fd, const ServerRequest& request,
                               const ServerResponse& response) {
  // A raw reply is sent as it is and always closes the connection, whatever SendAll returns.
  if (!response.raw.empty()) {
    SendAll(fd, response.raw.data(), response.raw.size());
    return false;
  }
  const std::string* connection_field = request.Header("Connection");
  // The connection closes when the response asks for it, when the body is cut, for HTTP/1.0
  // requests, or when the client sent Connection: close.
  bool close = response.close_connection || response.cut_after >= 0 ||
               request.version == "HTTP/1.0" ||
               (connection_field != nullptr &&
                SameAsciiNoCase(*connection_field, "close"));
  // HEAD, 204, 304 and 1xx replies carry no body, though a HEAD reply still gets the
  // Content-Length of the body it would have had.
  const bool no_body = request.method == "HEAD" || response.status == 204 ||
                       response.status == 304 ||
                       (response.status >= 100 && response.status < 200);
  const bool generated = static_cast<bool>(response.body_writer);
  // A generated body is chunked when body_length is negative; a fixed body is chunked only when
  // response.chunked is set.
  const bool chunked = generated ? response.body_length < 0 : response.chunked;
  const int64_t length = generated ? response.body_length
                                   : static_cast<int64_t>(response.body.size());

  bool has_framing = false;
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " ";
  head += response.reason.empty() ? std::string(ReasonPhrase(response.status))
                                  : response.reason;
  head += "\r\n";
  for (const auto& [name, value] : response.headers) {
    if (SameAsciiNoCase(name, "Content-Length") ||
        SameAsciiNoCase(name, "Transfer-Encoding")) {
      has_framing = true;
    }
    head += name + ": " + value + "\r\n";
  }
  // Framing is added only when the caller gave none and the status may have a body: a 200 with
  // body hello gets Content-Length: 5.
  if (!has_framing && response.status != 204 && response.status != 304 &&
      response.status >= 200) {
    head += chunked ? "Transfer-Encoding: chunked\r\n"
                    : "Content-Length: " + std::to_string(length) + "\r\n";
  }
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  if (!SendAll(fd, head.data(), head.size())) return false;
  if (no_body) return !close;

  SocketBodyWriter writer(fd, chunked, response.cut_after, &stopping_);
  bool whole = true;
  if (generated) {
    try {
      whole = response.body_writer(writer);
    } catch (const std::exception&) {
      whole = false;
    }
  } else if (chunked) {
    // A chunk_size of 0 is treated as 1 so the loop advances.
    size_t step = std::max<size_t>(1, response.chunk_size);
    for (size_t pos = 0; pos < response.body.size() && whole; pos += step) {
      whole = writer.Write(response.body.data() + pos,
                           std::min(step, response.body.size() - pos));
    }
  } else {
    whole = writer.Write(response.body.data(), response.body.size());
  }
  // A cut or failed body returns false and closes the connection; otherwise the connection stays
  // open unless close was decided above.
  if (!whole || !writer.Finish()) return false;
  return !close;
}

}  // namespace corvane
