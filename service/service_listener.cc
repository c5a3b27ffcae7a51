/*
 * Wraps a ServiceHttpServer in bind, serve and stop calls. Bind must come first, since Start and
 * Run only call listen_after_bind. Start serves on a member thread and Run on the caller's thread.
 * Stop ends either one, and the destructor calls Stop. Two free helpers parse "host:port" settings
 * and build the base URL of a bound listener.
 */
#include "service/service_listener.h"

#include <utility>

namespace corvane {

ServiceListener::ServiceListener(RequestHandler handler,
                                 ReadDeadlines deadlines)
    : server_(
          std::make_unique<ServiceHttpServer>(std::move(handler), deadlines)) {}

ServiceListener::~ServiceListener() { Stop(); }

bool ServiceListener::Bind(const std::string& host, int port,
                           std::string* error) {
  if (port == 0) {
    // Port 0 lets the server pick a free port; a positive result is the port actually bound.
    port_ = server_->bind_to_any_port(host);
    if (port_ > 0) return true;
  } else if (server_->bind_to_port(host.c_str(), port)) {
    port_ = port;
    return true;
  }
  *error = "cannot listen on " + host + ":" + std::to_string(port);
  // A failed bind leaves port() at 0.
  port_ = 0;
  return false;
}

void ServiceListener::Start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void ServiceListener::Run() { server_->listen_after_bind(); }

void ServiceListener::Stop() {
  if (thread_.joinable()) {
    // The listening loop may not have begun yet; stop() only reaches a
    // running loop, so wait for it to be running first.
    while (!server_->is_running()) std::this_thread::yield();
    server_->stop();
    thread_.join();
  } else {
    // No owned thread: Stop was called for Run or before any start.
    server_->stop();
  }
}

bool SplitListenAddress(const std::string& text, std::string* host, int* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() ||
      text.size() - colon > 6) {
    return false;
  }
  int value = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value > 65535) return false;
  *host = text.substr(0, colon);
  *port = value;
  return true;
}

std::string ListenBaseUrl(const std::string& host, int port) {
  // A host holding a colon that is not yet bracketed is IPv6: "::1" becomes "[::1]", while "[::1]"
  // stays as given.
  const bool v6 = host.find(':') != std::string::npos && host[0] != '[';
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" +
         std::to_string(port);
}

}  // namespace corvane
