/*
 * Tests, through tables, three pieces of the libcurl network code: ReplyHeadParser fed one header
 * line at a time, ResultFromCurl turning a CURLcode into a NetError, and CheckRequest refusing
 * request text that could alter what is sent. Every table row runs on a fresh object and tags its
 * failures with the case name, through SCOPED_TRACE or a streamed message. ResultFromCurl and
 * CheckRequest come from curl_transfer.h.
 */
#include "platform/linux/curl_network/reply_head_parser.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_transfer.h"

namespace corvane {
namespace {

// Each case feeds its lines in order and records the index at which AddLine returned true. In
// "informational first", the blank line after the 100 reply (index 1) must not count, so
// completion comes only at index 3, after the 404 head.
TEST(ReplyHeadParserTest, FindsTheFinalReply) {
  static const struct {
    const char* name;
    std::vector<std::string> lines;
    bool follows;
    // -1 means no line may return true.
    int completed_at;  // index of the line that completes, -1: none
    int status;
    // The cases expect -1 whenever no single valid length stands: no field, a chunked reply, two
    // fields even when they agree, or a value such as "3x".
    int64_t content_length;
  } kCases[] = {
      {"plain",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 12\r\n", "\r\n"},
       true,
       2,
       200,
       12},
      {"informational first",
       {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n",
        "\r\n"},
       true,
       3,
       404,
       -1},
      {"followed redirect",
       {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "Content-Length: 3\r\n",
        "\r\n", "HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n",
        "\r\n"},
       true,
       6,
       200,
       -1},
      {"redirect not followed",
       {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "\r\n"},
       false,
       2,
       302,
       -1},
      {"3xx without location is final",
       {"HTTP/1.1 304 Not Modified\r\n", "\r\n"},
       true,
       1,
       304,
       -1},
      {"http/2 status line", {"HTTP/2 204 \r\n", "\r\n"}, true, 1, 204, -1},
      {"two lengths are no length",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 3\r\n", "content-length: 3\r\n",
        "\r\n"},
       true,
       3,
       200,
       -1},
      {"length not a number",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 3x\r\n", "\r\n"},
       true,
       2,
       200,
       -1},
      {"no blank line yet",
       {"HTTP/1.1 200 OK\r\n", "A: b\r\n"},
       true,
       -1,
       0,
       -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ReplyHeadParser parser(c.follows);
    int completed_at = -1;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      if (parser.AddLine(c.lines[i])) {
        // AddLine may report completion at most once per transfer.
        EXPECT_EQ(completed_at, -1);
        completed_at = static_cast<int>(i);
      }
    }
    EXPECT_EQ(completed_at, c.completed_at);
    // complete() must agree with whether any line returned true.
    EXPECT_EQ(parser.complete(), c.completed_at >= 0);
    // Status and length are compared only for a completed head, so the 0 in "no blank line yet" is
    // never checked.
    if (parser.complete()) {
      EXPECT_EQ(parser.head().status, c.status);
      EXPECT_EQ(parser.head().content_length, c.content_length);
    }
  }
}

// The followed 301 hop's fields are dropped. The final head keeps both X-Final lines in arrival
// order, with the padding around "yes" trimmed. Find matches "X-FINAL" regardless of case, and the
// test expects it to yield the later value, "again".
TEST(ReplyHeadParserTest, KeepsOnlyTheFinalReplysFields) {
  ReplyHeadParser parser(true);
  for (const char* line :
       {"HTTP/1.1 301 Moved\r\n", "Location: /x\r\n", "X-Hop: 1\r\n", "\r\n",
        "HTTP/1.1 200 OK\r\n", "X-Final:  yes \r\n", "x-final: again\r\n",
        "\r\n"}) {
    parser.AddLine(line);
  }
  ASSERT_TRUE(parser.complete());
  EXPECT_EQ(parser.head().Find("X-Hop"), nullptr);
  ASSERT_NE(parser.head().Find("X-FINAL"), nullptr);
  EXPECT_EQ(*parser.head().Find("X-FINAL"), "again");
  // Two entries: neither the hop's Location nor its X-Hop is kept.
  EXPECT_EQ(parser.head().headers.size(), 2u);
  EXPECT_EQ(parser.head().headers[0].second, "yes");
}

// Only CURLE_OK may give ok() and an empty message. Every failing code must still carry message
// text even though the detail passed in is empty.
TEST(ResultFromCurlTest, MapsCodes) {
  static const struct {
    CURLcode code;
    NetError error;
  } kCases[] = {
      {CURLE_OK, NetError::kNone},
      {CURLE_COULDNT_CONNECT, NetError::kConnect},
      {CURLE_COULDNT_RESOLVE_HOST, NetError::kConnect},
      {CURLE_OPERATION_TIMEDOUT, NetError::kTimedOut},
      {CURLE_PEER_FAILED_VERIFICATION, NetError::kTls},
      {CURLE_SSL_CONNECT_ERROR, NetError::kTls},
      {CURLE_URL_MALFORMAT, NetError::kBadRequest},
      {CURLE_UNSUPPORTED_PROTOCOL, NetError::kTransfer},  // e.g. HTTP/0.9
      {CURLE_ABORTED_BY_CALLBACK, NetError::kCancelled},
      {CURLE_PARTIAL_FILE, NetError::kTransfer},
      {CURLE_RECV_ERROR, NetError::kTransfer},
  };
  for (const auto& c : kCases) {
    NetResult result = ResultFromCurl(c.code, "", 0);
    EXPECT_EQ(result.error, c.error) << c.code;
    EXPECT_EQ(result.ok(), c.code == CURLE_OK);
    EXPECT_EQ(result.message.empty(), c.code == CURLE_OK);
  }
}

// CheckRequest accepts only absolute http or https URLs, with the scheme in any case. It refuses
// spaces or CR/LF in the URL, method, header or agent, an empty method, and headers lacking a name
// or a colon. Each refusal must report kBadRequest.
TEST(CheckRequestTest, RefusesTextThatWouldChangeTheRequest) {
  static const struct {
    const char* name;
    const char* method;
    const char* url;
    std::vector<std::string> headers;
    const char* agent;
    bool ok;
  } kCases[] = {
      {"fine", "GET", "http://a.example/x", {"X-A: 1"}, "agent", true},
      {"https", "POST", "https://a.example/", {}, "", true},
      {"upper-case scheme", "GET", "HTTP://a.example/", {}, "", true},
      {"file scheme", "GET", "file:///etc/passwd", {}, "", false},
      {"ftp scheme", "GET", "ftp://a.example/", {}, "", false},
      {"relative", "GET", "/x", {}, "", false},
      {"space in url", "GET", "http://a.example/a b", {}, "", false},
      {"newline in url", "GET", "http://a.example/\r\nX: y", {}, "", false},
      {"method with space", "GET /x", "http://a.example/", {}, "", false},
      {"empty method", "", "http://a.example/", {}, "", false},
      {"header with newline",
       "GET",
       "http://a.example/",
       {"X-A: 1\r\nX-B: 2"},
       "",
       false},
      {"header without name", "GET", "http://a.example/", {": 1"}, "", false},
      {"header without colon", "GET", "http://a.example/", {"X-A"}, "", false},
      {"agent with newline",
       "GET",
       "http://a.example/",
       {},
       "a\r\nX-B: 2",
       false},
  };
  for (const auto& c : kCases) {
    HttpRequest request;
    request.method = c.method;
    request.url = c.url;
    request.headers = c.headers;
    request.user_agent = c.agent;
    NetResult result;
    EXPECT_EQ(CheckRequest(request, &result), c.ok) << c.name;
    // The result is examined only for refused requests.
    if (!c.ok) {
      EXPECT_EQ(result.error, NetError::kBadRequest) << c.name;
    }
  }
}

}  // namespace
}  // namespace corvane
