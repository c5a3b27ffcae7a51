// ServiceHttpServer: cpp-httplib's server, answering every request with one
// RequestHandler, with deadlines on reading requests so that slow clients
// cannot hold the worker threads.
//
// cpp-httplib alone only bounds each single read (5 s): a client that sends
// a header line every second keeps a worker for as long as it likes, and a
// handful of them freeze the listener. Here each connection is read through
// a stream that gives up at a deadline for the whole request line and
// headers, then one for the whole body, and one for the pause before the
// next request of a kept-alive connection; a request past its deadline ends
// the connection.
//
// A request target that is not an absolute path ("GET x", "GET *") is
// answered 400 before the handler sees it; an exception of the handler is
// answered 500.
//
// Ownership: ServiceListener owns one (the fuzz target another). Threads:
// as httplib::Server; requests are handled on its worker threads.
#ifndef SERVICE_HTTP_SERVER_H_
#define SERVICE_HTTP_SERVER_H_

#include <httplib.h>

#include <cstdint>
#include <functional>

#include "service/service_handlers.h"

namespace corvane {

using RequestHandler = std::function<ServiceReply(const ServiceRequest&)>;

struct ReadDeadlines {
  int64_t header_ms = 10000;  // request line and headers, from the first wait
  int64_t body_ms = 30000;    // the whole body, once the headers are in
  int64_t idle_ms = 5000;     // between requests of a kept-alive connection
  int worker_threads = 0;     // 0: cpp-httplib's default pool size
};

// A connection as the server reads it: httplib's stream plus the points at
// which the deadlines change.
class RequestStream : public httplib::Stream {
 public:
  // Waits for the first byte of the next request; false when none comes
  // within the idle deadline or the peer closed.
  virtual bool WaitForRequest() = 0;
  // The request line and headers are read from now on.
  virtual void StartHeaders() = 0;
  // The headers are in; the body is read from now on.
  virtual void StartBody() = 0;
};

class ServiceHttpServer : public httplib::Server {
 public:
  ServiceHttpServer(RequestHandler handler, ReadDeadlines deadlines);

  // Serves the requests of one connection until it ends, a deadline passes
  // or the kept-alive count is used up. Used for every accepted socket, and
  // by the fuzz target with a stream over its input.
  void Serve(RequestStream& stream);

  const ReadDeadlines& deadlines() const { return deadlines_; }

 private:
  bool process_and_close_socket(socket_t sock) override;

  ReadDeadlines deadlines_;
};

}  // namespace corvane

#endif  // SERVICE_HTTP_SERVER_H_
