// LoopbackHttpServer: a small HTTP/1.1 server for tests and benchmarks.
//
// It listens on 127.0.0.1 only, on a port the kernel picks (port 0), which
// port() reports. Each connection is served on a thread of its own, with
// persistent connections as HTTP/1.1 has them. Handlers are registered per
// path (the target without its query); other paths get 404. Every request
// is recorded (method, target, headers, body) before its handler runs, so
// once a client's call has returned, its request is in Requests().
//
// Ownership and threads: the test owns the server. Handle/Serve, Requests
// and the other members may be called from any thread; handlers run on the
// connection threads. The destructor stops everything without waiting on
// time: it wakes the accepting thread, shuts every open connection down and
// joins all threads. A handler that blocks on something of the test must be
// released by the test before the server is destroyed.
#ifndef PLATFORM_TESTING_HTTP_SERVER_HTTP_SERVER_H_
#define PLATFORM_TESTING_HTTP_SERVER_HTTP_SERVER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/testing/http_server/http_message.h"

namespace corvane {

class LoopbackHttpServer {
 public:
  using Handler = std::function<ServerResponse(const ServerRequest&)>;

  // Binds 127.0.0.1:0 and starts serving. ok() is false when that failed.
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool ok() const { return listen_fd_ >= 0; }
  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  // BaseUrl() + target ("/path?query").
  std::string Url(std::string_view target) const;

  // Serves `path` with `handler` (replacing an earlier one).
  void Handle(const std::string& path, Handler handler);
  // Serves `path` with a fixed reply.
  void Serve(const std::string& path, ServerResponse response);

  std::vector<ServerRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();
  // Connections accepted so far.
  size_t ConnectionCount() const;

 private:
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop();
  void ServeConnection(Connection* connection);
  // Sends one reply; false when the connection must close.
  bool Reply(int fd, const ServerRequest& request,
             const ServerResponse& response);
  Handler FindHandler(const std::string& path) const;
  void ReapFinished();

  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;

  mutable Mutex mutex_;
  std::map<std::string, Handler> handlers_ GUARDED_BY(mutex_);
  std::vector<ServerRequest> requests_ GUARDED_BY(mutex_);
  std::list<std::unique_ptr<Connection>> connections_ GUARDED_BY(mutex_);
  size_t connection_count_ GUARDED_BY(mutex_) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_TESTING_HTTP_SERVER_HTTP_SERVER_H_
