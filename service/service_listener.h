// ServiceListener: one HTTP listener (cpp-httplib) that hands every
// request to a ServiceHandlers (or any handler function).
//
// Ownership: the program or a test owns it; the handler must outlive it.
// Threads: Bind, Start, Run and Stop are called by the owner's thread;
// requests are handled on the server's own worker threads. Stop may also
// be called from another thread (a signal watcher) while Run blocks.
#ifndef SERVICE_SERVICE_LISTENER_H_
#define SERVICE_SERVICE_LISTENER_H_

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "service/http_server.h"
#include "service/service_handlers.h"

namespace corvane {

class ServiceListener {
 public:
  // `deadlines` bound the reading of each request (see http_server.h).
  explicit ServiceListener(RequestHandler handler,
                           ReadDeadlines deadlines = ReadDeadlines());
  ~ServiceListener();
  ServiceListener(const ServiceListener&) = delete;
  ServiceListener& operator=(const ServiceListener&) = delete;

  // Binds host:port (port 0: a free port, see port()). False with a
  // one-line *error when the address cannot be bound.
  bool Bind(const std::string& host, int port, std::string* error);
  int port() const { return port_; }

  // Serves on a thread of its own until Stop.
  void Start();
  // Serves on the calling thread until Stop (from another thread).
  void Run();
  // Stops serving and joins the thread of Start. Safe to call twice.
  void Stop();

 private:
  std::unique_ptr<ServiceHttpServer> server_;
  int port_ = 0;
  std::thread thread_;
};

// Splits a "host:port" listen setting. False when it is not host:port with
// a port from 0 to 65535.
bool SplitListenAddress(const std::string& text, std::string* host, int* port);

// The base address "http://host:port" of a bound listener (an IPv6 host in
// brackets), no trailing slash.
std::string ListenBaseUrl(const std::string& host, int port);

}  // namespace corvane

#endif  // SERVICE_SERVICE_LISTENER_H_
