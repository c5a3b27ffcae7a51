#include "service/service_listener.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// The version reply's addresses come from this text when the settings name
// no update host, so a port picked at bind must be the one the clients
// reach.
TEST(ListenBaseUrlTest, NamesTheBoundAddress) {
  static const struct {
    const char* host;
    int port;
    const char* url;
  } kCases[] = {
      {"127.0.0.1", 41234, "http://127.0.0.1:41234"},
      {"localhost", 8787, "http://localhost:8787"},
      {"::1", 9000, "http://[::1]:9000"},
      {"[::1]", 9000, "http://[::1]:9000"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ListenBaseUrl(c.host, c.port), c.url) << c.host;
  }
}

TEST(ListenBaseUrlTest, BoundPortOfAListenerAskedForPortZero) {
  ServiceListener listener(
      [](const ServiceRequest&) { return ServiceReply(); });
  std::string error;
  std::string host;
  int port = -1;
  ASSERT_TRUE(SplitListenAddress("127.0.0.1:0", &host, &port));
  EXPECT_EQ(port, 0);
  ASSERT_TRUE(listener.Bind(host, port, &error)) << error;
  ASSERT_GT(listener.port(), 0);
  EXPECT_EQ(ListenBaseUrl(host, listener.port()),
            "http://127.0.0.1:" + std::to_string(listener.port()));
}

// A raw client connection to 127.0.0.1:port.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address),
                         sizeof(address)) == 0;
  }
  ~RawConnection() { close(fd_); }
  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Reads until `text` has come; false when the connection ended first or
  // nothing came within the bound.
  bool ReadUntil(const std::string& text, int bound_ms) {
    std::string all;
    while (all.find(text) == std::string::npos) {
      pollfd entry = {fd_, POLLIN, 0};
      if (poll(&entry, 1, bound_ms) <= 0) return false;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      if (n <= 0) return false;
      all.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // Everything the server sent until it closed the connection; nullopt
  // when it had not closed it within the bound.
  std::optional<std::string> ReadToClose(int bound_ms) {
    std::string all;
    for (;;) {
      pollfd entry = {fd_, POLLIN, 0};
      if (poll(&entry, 1, bound_ms) <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      if (n <= 0) return all;
      all.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

constexpr int kCloseBoundMs = 20000;

// A listener on a port of its own that answers "ok <path>"; null when it
// could not bind.
std::unique_ptr<ServiceListener> StartEchoListener(ReadDeadlines deadlines) {
  auto listener = std::make_unique<ServiceListener>(
      [](const ServiceRequest& r) { return TextReply(200, "ok " + r.path); },
      deadlines);
  std::string error;
  if (!listener->Bind("127.0.0.1", 0, &error)) return nullptr;
  listener->Start();
  return listener;
}

// More clients that stop sending in the middle of a request than the
// listener has workers: each is cut off at its read deadline, and the
// ordinary requests made meanwhile are answered. Without whole-request
// deadlines each silent client kept a worker for cpp-httplib's 5 s read
// timeout, a trickling one for ever, so these requests (which give up
// after 4.5 s) went unanswered.
TEST(ServiceListenerTest, SlowClientsAreCutOffAndOthersAreServed) {
  ReadDeadlines deadlines;
  deadlines.header_ms = 100;
  deadlines.body_ms = 100;
  deadlines.idle_ms = 100;
  deadlines.worker_threads = 2;
  auto started = StartEchoListener(deadlines);
  ASSERT_NE(started, nullptr);
  ServiceListener& listener = *started;

  static const char* const kStalled[] = {
      "",                                                    // nothing at all
      "GET /a HTTP/1.1\r\n",                                 // request line
      "GET /b HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1",     // in a header
      "POST /c HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc",  // in the body
      "GET /d HTTP/1.1\r\nHost: 127.0.0.1\r\n",
      "POST /e HTTP/1.1\r\nContent-Length: 9\r\n\r\n",
  };
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (const char* bytes : kStalled) {
    stalled.push_back(std::make_unique<RawConnection>(listener.port()));
    ASSERT_TRUE(stalled.back()->connected());
    ASSERT_TRUE(stalled.back()->Send(bytes));
  }
  ASSERT_GT(std::size(kStalled), static_cast<size_t>(deadlines.worker_threads));

  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < 4; ++i) {
    answers.push_back(std::async(std::launch::async, [&listener, i] {
      httplib::Client client("127.0.0.1", listener.port());
      client.set_read_timeout(4, 500000);
      auto result = client.Get("/ordinary/" + std::to_string(i));
      if (!result) return std::string("no answer");
      return std::to_string(result->status) + " " + result->body;
    }));
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(answers[i].get(), "200 ok /ordinary/" + std::to_string(i) + "\n");
  }
  for (size_t i = 0; i < stalled.size(); ++i) {
    EXPECT_TRUE(stalled[i]->ReadToClose(kCloseBoundMs).has_value())
        << kStalled[i];
  }
  listener.Stop();
}

// A kept-alive connection waiting for its next request does not hold up
// Stop for its idle deadline (here far longer than the test's time limit).
TEST(ServiceListenerTest, StopDoesNotWaitForIdleKeptAliveConnections) {
  ReadDeadlines deadlines;
  deadlines.idle_ms = 3600 * 1000;
  auto started = StartEchoListener(deadlines);
  ASSERT_NE(started, nullptr);
  ServiceListener& listener = *started;
  RawConnection connection(listener.port());
  ASSERT_TRUE(connection.connected());
  ASSERT_TRUE(connection.Send("GET /kept HTTP/1.1\r\nHost: a\r\n\r\n"));
  ASSERT_TRUE(connection.ReadUntil("ok /kept\n", kCloseBoundMs));
  listener.Stop();
  EXPECT_TRUE(connection.ReadToClose(kCloseBoundMs).has_value());
}

// A request target that is not an absolute path is answered 400 without
// reaching the handler (the demo sites once answered 500 to "GET x").
TEST(ServiceListenerTest, MalformedRequestTargetsAre400) {
  bool reached = false;
  ServiceListener listener([&reached](const ServiceRequest&) {
    reached = true;
    return TextReply(200, "ok");
  });
  std::string error;
  ASSERT_TRUE(listener.Bind("127.0.0.1", 0, &error)) << error;
  listener.Start();
  for (const char* target : {"x", "*", "http:x", "%2F"}) {
    RawConnection connection(listener.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.Send(std::string("GET ") + target +
                                " HTTP/1.1\r\nConnection: close\r\n\r\n"));
    const auto reply = connection.ReadToClose(kCloseBoundMs);
    ASSERT_TRUE(reply.has_value()) << target;
    EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 400") << target << *reply;
    EXPECT_NE(reply->find("malformed request target"), std::string::npos)
        << *reply;
  }
  listener.Stop();
  EXPECT_FALSE(reached);
}

}  // namespace
}  // namespace corvane
