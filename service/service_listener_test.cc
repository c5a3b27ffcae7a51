#include "service/service_listener.h"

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

}  // namespace
}  // namespace corvane
