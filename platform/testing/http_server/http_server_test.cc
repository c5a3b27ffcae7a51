/*
 * Tests the request parser through tables of raw inputs, then drives a live LoopbackHttpServer
 * with RawClient, a plain socket that writes exact bytes and reads exact replies, so framing can
 * be checked byte for byte. Each fixture test gets a fresh server that is destroyed when the test
 * ends. The server's destruction with connections still open is tested separately, through a
 * unique_ptr it can reset mid-test.
 */
#include "platform/testing/http_server/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/testing/http_server/http_message.h"

namespace corvane {
namespace {

// Parsed fields are checked only for kComplete cases. In "length body" the trailing "GET" is past
// the 5-byte body and belongs to a following request. In "chunked body" the chunks of 4 and 5
// bytes join into "Wikipedia", the ";ext=1" extension is skipped, and the zero chunk plus trailer
// ends the message. "two lengths" is an error even though both values agree.
TEST(ParseRequestTest, Cases) {
  static const struct {
    const char* name;
    std::string input;
    ParseStatus status;
    bool head_complete;
    const char* method;
    const char* path;
    const char* query;
    const char* body;
  } kCases[] = {
      {"plain get", "GET /a/b?x=1&y HTTP/1.1\r\nHost: h\r\n\r\n",
       ParseStatus::kComplete, true, "GET", "/a/b", "x=1&y", ""},
      {"head not finished", "GET / HTTP/1.1\r\nHost: h\r\n",
       ParseStatus::kNeedMore, false, "", "", "", ""},
      {"body not finished", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nab",
       ParseStatus::kNeedMore, true, "POST", "/p", "", ""},
      {"length body", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdeGET",
       ParseStatus::kComplete, true, "POST", "/p", "", "abcde"},
      {"chunked body",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
       "4\r\nWiki\r\n5;ext=1\r\npedia\r\n0\r\nTrailer: x\r\n\r\n",
       ParseStatus::kComplete, true, "POST", "/c", "", "Wikipedia"},
      {"chunked not finished",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWi",
       ParseStatus::kNeedMore, true, "POST", "/c", "", ""},
      {"bad chunk size",
       "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       ParseStatus::kError, true, "", "", "", ""},
      {"two lengths",
       "POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nab",
       ParseStatus::kError, true, "", "", "", ""},
      {"no version", "GET /\r\n\r\n", ParseStatus::kError, false, "", "", "",
       ""},
      {"field without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n",
       ParseStatus::kError, false, "", "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ServerRequest request;
    size_t consumed = 0;
    bool head_complete = false;
    ParseStatus status =
        ParseRequest(c.input, &request, &consumed, &head_complete);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(head_complete, c.head_complete);
    if (status == ParseStatus::kComplete) {
      EXPECT_EQ(request.method, c.method);
      EXPECT_EQ(request.path, c.path);
      EXPECT_EQ(request.query, c.query);
      EXPECT_EQ(request.body, c.body);
      // Only an upper bound is checked here; bytes past the message, as in "length body", may be
      // left unconsumed.
      EXPECT_LE(consumed, c.input.size());
    }
  }
}

// The first field's value "  1 " is stored as "1", so surrounding whitespace is trimmed. Header()
// matches names in any case and returns the last match, while HeaderCount() counts both.
TEST(ParseRequestTest, HeaderLookupIsCaseInsensitiveAndTakesTheLast) {
  ServerRequest request;
  size_t consumed = 0;
  bool head_complete = false;
  ASSERT_EQ(ParseRequest("GET / HTTP/1.1\r\nX-A:  1 \r\nx-a: 2\r\n\r\n",
                         &request, &consumed, &head_complete),
            ParseStatus::kComplete);
  ASSERT_NE(request.Header("X-A"), nullptr);
  EXPECT_EQ(*request.Header("X-A"), "2");
  EXPECT_EQ(request.HeaderCount("x-A"), 2);
  EXPECT_EQ(request.headers[0].second, "1");
  EXPECT_EQ(request.Header("Missing"), nullptr);
}

// A plain blocking client: sends bytes, reads until the server closes.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address),
                           sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. The
  // ASSERT inside this void helper ends only Send, not the calling test.
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Blocks until recv returns 0 or an error, so callers must ask for Connection: close or destroy
  // the server, or this never returns.
  std::string ReadToEnd() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) {
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  // Reads until `marker` has been received (or the connection ends).
  std::string ReadUntil(const std::string& marker) {
    std::string out;
    char byte;
    while (out.find(marker) == std::string::npos &&
           ::recv(fd_, &byte, 1, 0) == 1) {
      out.push_back(byte);
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class LoopbackHttpServerTest : public ::testing::Test {
 protected:
  LoopbackHttpServer server_;
};

// The server bound port 0, so any nonzero port shows the kernel assigned one.
TEST_F(LoopbackHttpServerTest, ListensOnLoopbackPortItReports) {
  ASSERT_TRUE(server_.ok());
  EXPECT_NE(server_.port(), 0);
  EXPECT_EQ(server_.BaseUrl(),
            "http://127.0.0.1:" + std::to_string(server_.port()));
}

// Even an unregistered path is recorded, with its full target including the query.
TEST_F(LoopbackHttpServerTest, UnknownPathIs404AndRecorded) {
  RawClient client(server_.port());
  ASSERT_TRUE(client.connected());
  client.Send(
      "GET /nothing?q=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string reply = client.ReadToEnd();
  EXPECT_EQ(reply.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << reply;
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/nothing?q=1");
}

// Both requests go out in one send. Content-Length 3 ends the POST body at "abc", so the GET that
// follows is parsed as a second request. Replies come in order: 8 is the length of "POST:abc" and
// 4 of "GET:". Only the second reply carries Connection: close, after which the server closes and
// ReadToEnd returns.
TEST_F(LoopbackHttpServerTest, PipelinedRequestsOnOneConnection) {
  server_.Handle("/echo", [](const ServerRequest& request) {
    ServerResponse response;
    response.headers = {{"X-Method", request.method}};
    response.body = request.method + ":" + request.body;
    return response;
  });
  RawClient client(server_.port());
  client.Send(
      "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
      "GET /echo HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::string reply = client.ReadToEnd();
  EXPECT_EQ(reply,
            "HTTP/1.1 200 OK\r\nX-Method: POST\r\nContent-Length: 8\r\n\r\n"
            "POST:abc"
            "HTTP/1.1 200 OK\r\nX-Method: GET\r\nContent-Length: 4\r\n"
            "Connection: close\r\n\r\nGET:");
  EXPECT_EQ(server_.RequestCount(), 2u);
  EXPECT_EQ(server_.ConnectionCount(), 1u);
}

// Each case replaces the /r reply through Serve and uses a new connection. chunk_size 2 splits
// "hello" into chunks of 2, 2 and 1 before the zero chunk. cut_after 4 announces 10 bytes but
// sends only "0123" before closing. body_length supplies Content-Length for a body_writer body.
// HEAD gets the length of its body but no body bytes. raw is sent as it stands, with no status
// line.
TEST_F(LoopbackHttpServerTest, ReplyFraming) {
  static const struct {
    const char* name;
    ServerResponse response;
    const char* method;
    std::string expected;
  } kCases[] = {
      {"chunked",
       [] {
         ServerResponse r;
         r.body = "hello";
         r.chunked = true;
         r.chunk_size = 2;
         return r;
       }(),
       "GET",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: "
       "close\r\n\r\n2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n0\r\n\r\n"},
      {"cut in the middle",
       [] {
         ServerResponse r;
         r.body = "0123456789";
         r.cut_after = 4;
         return r;
       }(),
       "GET",
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: "
       "close\r\n\r\n0123"},
      {"generated with length",
       [] {
         ServerResponse r;
         r.body_length = 6;
         r.body_writer = [](BodyWriter& w) {
           return w.Write("abc", 3) && w.Write("def", 3);
         };
         return r;
       }(),
       "GET",
       "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: "
       "close\r\n\r\nabcdef"},
      {"head has no body",
       [] {
         ServerResponse r;
         r.body = "abc";
         return r;
       }(),
       "HEAD",
       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"},
      {"raw bytes",
       [] {
         ServerResponse r;
         r.raw = "garbage";
         return r;
       }(),
       "GET", "garbage"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    server_.Serve("/r", c.response);
    RawClient client(server_.port());
    client.Send(std::string(c.method) +
                " /r HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(client.ReadToEnd(), c.expected);
  }
}

// The client sends only the head and waits. The body must not be needed before the interim reply
// goes out, or both sides would block.
TEST_F(LoopbackHttpServerTest, AnswersExpectContinueBeforeTheBody) {
  server_.Serve("/up", ServerResponse());
  RawClient client(server_.port());
  client.Send(
      "POST /up HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\n");
  // Stopping at the first blank line leaves the final reply unread for ReadToEnd.
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  client.Send("ok");
  EXPECT_EQ(client.ReadToEnd().rfind("HTTP/1.1 200 OK", 0), 0u);
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_EQ(server_.Requests()[0].body, "ok");
}

// Two connections stay open while the server is destroyed: one never sent anything, the other is
// kept alive after a 404 reply.
TEST(LoopbackHttpServerStopTest, DestructorEndsIdleConnections) {
  auto server = std::make_unique<LoopbackHttpServer>();
  RawClient idle(server->port());
  ASSERT_TRUE(idle.connected());
  RawClient kept(server->port());
  kept.Send("GET /x HTTP/1.1\r\n\r\n");  // keep-alive: stays open afterwards
  EXPECT_NE(kept.ReadUntil("not found").find("404"), std::string::npos);
  server.reset();  // must not hang on either connection
  // The idle client sees end of stream with no bytes, because the server shut its side down.
  EXPECT_EQ(idle.ReadToEnd(), "");
}

}  // namespace
}  // namespace corvane
