/*
 * Answers HTTP requests on a loopback port the kernel picks. The constructor listens and starts an
 * acceptor thread, and each accepted connection gets a thread running ServeConnection, which
 * replies as Serve configured its path. Replies, counts, queries and the lists of fds and threads
 * are shared under mutex_. The destructor sets stopping_, which the accept, send, stall and wait
 * loops check, and shuts sockets down so blocked calls return.
 */
#include "updater/misbehaving_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "base/mutex.h"

namespace corvane {

MisbehavingPeer::MisbehavingPeer() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (listen_fd_ < 0 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&address),
           sizeof(address)) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) !=
          0) {
    // On failure no acceptor runs and port_ stays 0.
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

MisbehavingPeer::~MisbehavingPeer() {
  stopping_ = true;
  // This wakes the accept4 blocked in AcceptLoop, which then sees stopping_ and returns.
  if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    MutexLock lock(mutex_);
    // fds_ is complete once the acceptor has joined, and shutting each connection down ends the
    // recv or send its thread is blocked in.
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& thread : threads_) thread.join();
  // Connection threads never close their fd, so it is closed here after every thread has joined.
  for (int fd : fds_) close(fd);
  if (listen_fd_ >= 0) close(listen_fd_);
}

std::string MisbehavingPeer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void MisbehavingPeer::Serve(const std::string& path, PeerBehaviour behaviour,
                            std::string body) {
  MutexLock lock(mutex_);
  replies_[path] = {behaviour, std::move(body)};
}

int MisbehavingPeer::Count(const std::string& path) {
  MutexLock lock(mutex_);
  return counts_[path];
}

std::string MisbehavingPeer::LastQuery(const std::string& path) {
  MutexLock lock(mutex_);
  return queries_[path];
}

void MisbehavingPeer::AcceptLoop() {
  while (!stopping_) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    MutexLock lock(mutex_);
    fds_.push_back(fd);
    // The fd is listed under the lock before its thread starts, so the destructor shuts down and
    // joins every connection.
    threads_.emplace_back([this, fd] { ServeConnection(fd); });
  }
}

bool MisbehavingPeer::SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (stopping_) return false;
    // MSG_NOSIGNAL makes a vanished client an error return rather than SIGPIPE, and a partial send
    // continues from where it stopped.
    ssize_t n =
        send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void MisbehavingPeer::ServeConnection(int fd) {
  // The request head (the updater's requests have no body).
  std::string head;
  char buffer[4096];
  // A client that closes before the blank line ending the head gets no reply and is not counted.
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  // The target lies between the first two spaces: "GET /a?x=1 HTTP/1.1" gives path "/a" and query
  // "x=1".
  size_t start = head.find(' ') + 1;
  std::string target = head.substr(start, head.find(' ', start) - start);
  std::string path = target.substr(0, target.find('?'));
  std::string query = target.find('?') == std::string::npos
                          ? ""
                          : target.substr(target.find('?') + 1);
  Reply reply;
  {
    MutexLock lock(mutex_);
    // Counted before the reply is chosen, so unconfigured paths count too; they get a normal reply
    // with the body "not here".
    ++counts_[path];
    queries_[path] = query;
    auto it = replies_.find(path);
    if (it == replies_.end()) {
      reply.body = "not here";
    } else {
      reply = it->second;
    }
  }
  const std::string& body = reply.body;
  const std::string with_length =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n";
  const std::string without_length =
      "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  auto wait = [this](int ms) {
    for (int i = 0; i < ms && !stopping_; ++i) poll(nullptr, 0, 1);
  };
  switch (reply.behaviour) {
    case PeerBehaviour::kNormal:
      SendAll(fd, with_length + body);
      break;
    case PeerBehaviour::kCut:
      // The length names the whole body but only half is sent: a 10-byte body sends 5 bytes under
      // Content-Length 10.
      SendAll(fd, with_length + body.substr(0, body.size() / 2));
      break;
    case PeerBehaviour::kCutNoLength:
      SendAll(fd, without_length + body.substr(0, body.size() / 2));
      break;
    case PeerBehaviour::kStall:
      SendAll(fd, with_length);
      while (!stopping_ && recv(fd, buffer, sizeof(buffer), 0) > 0) {
      }
      break;
    case PeerBehaviour::kTrickle:
      if (!SendAll(fd, without_length)) break;
      while (SendAll(fd, "x")) wait(20);
      break;
    case PeerBehaviour::kEndless: {
      const std::string block(64 * 1024, 'x');
      if (!SendAll(fd, without_length)) break;
      while (SendAll(fd, block)) {
      }
      break;
    }
  }
  // Ends the client's stream; the fd stays open until the destructor.
  shutdown(fd, SHUT_WR);
}

}  // namespace corvane
