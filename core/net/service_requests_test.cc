/*
 * Checks the service request helpers against MemoryNetwork, whose canned replies set a status, a
 * body, the size of each piece a read returns, and a failure after a number of bytes. The tests
 * read the fake's call log to see which network calls each helper made. The cached fetch should
 * make a cache download and a file open, use a stream only as a fallback, and a notification
 * should make one Send.
 */
#include "core/net/service_requests.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/memory/network/memory_network.h"

namespace corvane {
namespace {

// The defaults give 4096-byte pieces and no failure, so most cases only name a status and a body.
CannedReply Canned(int status, std::string body, size_t piece_size = 4096,
                   NetError failure = NetError::kNone, size_t after = 0) {
  CannedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.piece_size = piece_size;
  reply.failure = failure;
  reply.fail_after_bytes = after;
  return reply;
}

// The same address in both forms; no character in it is changed by EncodeRequestUrl, so SetReply
// on kUrl answers fetches of kWideUrl.
constexpr char kUrl[] = "http://svc.example/data/site/list.json";
constexpr char16_t kWideUrl[] = u"http://svc.example/data/site/list.json";

class ServiceRequestsTest : public ::testing::Test {
 protected:
  MemoryNetwork network_;
};

TEST_F(ServiceRequestsTest, FetchUrlTextReplies) {
  const std::string big = [] {
    std::string s;
    // 100000 bytes read 7 at a time take about 14286 reads, checking that the pieces are appended
    // in order.
    for (int i = 0; i < 100000; ++i)
      s.push_back(static_cast<char>('a' + i % 26));
    return s;
  }();
  const struct {
    const char* name;
    CannedReply reply;
    bool ok;
    std::string text;  // appended after "prefix:"
  } kCases[] = {
      {"plain", Canned(200, "{\"a\":1}"), true, "{\"a\":1}"},
      {"empty body", Canned(200, ""), true, ""},
      {"many small pieces", Canned(200, big, 7), true, big},
      {"zero byte ends the text", Canned(200, std::string("ab\0cd", 5)), true,
       "ab"},
      // The zero byte ends the whole reply, not only the read it came in.
      {"zero byte in an early piece",
       Canned(200, std::string("ab\0cdefgh", 9), 4), true, "ab"},
      {"zero byte in a late piece",
       Canned(200, std::string("abcdefg\0h", 9), 3), true, "abcdefg"},
      {"not found", Canned(404, "error page"), false, ""},
      {"server error", Canned(500, "error page"), false, ""},
      {"redirect status given up", Canned(302, ""), false, ""},
      {"no connection", Canned(200, "x", 4096, NetError::kConnect, 0), false,
       ""},
      {"broken after some bytes",
       Canned(200, "abcdefgh", 2, NetError::kTransfer, 5), false, "abcde"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    network_.SetReply(kUrl, c.reply);
    // The prefix shows that the helper appends rather than replaces, and that a failure keeps what
    // arrived before it.
    std::string out = "prefix:";
    EXPECT_EQ(FetchUrlText(network_, kWideUrl, &out), c.ok);
    // With 2-byte pieces and a transfer failure after 5 bytes, "abcde" is already appended when
    // the error comes, so out keeps it alongside false.
    EXPECT_EQ(out, "prefix:" + c.text);
  }
}

TEST_F(ServiceRequestsTest, FetchUrlTextEncodesTheAddress) {
  // The space and the non-ASCII character must reach the network percent-encoded, or the reply
  // would not match.
  network_.SetBody("http://svc.example/a%20b/%ED%95%9C", "ok");
  std::string out;
  EXPECT_TRUE(FetchUrlText(network_, u"http://svc.example/a b/\uD55C", &out));
  EXPECT_EQ(out, "ok");
  EXPECT_FALSE(FetchUrlText(network_, u"", &out));
  EXPECT_FALSE(FetchUrlText(network_, kWideUrl, nullptr));
  // An address with no canned reply fails.
  EXPECT_FALSE(FetchUrlText(network_, u"http://unknown.example/", &out));
}

TEST_F(ServiceRequestsTest, FetchUrlTextCachedReadsTheCacheFile) {
  network_.SetReply(kUrl, Canned(200, std::string("list\0tail", 9)));
  EXPECT_EQ(FetchUrlTextCached(network_, kWideUrl), "list");
  std::string content;
  // The cache keeps the whole body, zero byte and tail included; only the returned text stops at
  // the zero.
  ASSERT_TRUE(network_.CacheContent(network_.CachePathFor(kUrl), &content));
  EXPECT_EQ(content, std::string("list\0tail", 9));
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kDownloadToCache), 1u);
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenCacheFile), 1u);
  // No stream was opened, so the text came from the cache file.
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 0u);
}

TEST_F(ServiceRequestsTest, FetchUrlTextCachedFailures) {
  static const struct {
    const char* name;
    CannedReply reply;
  } kCases[] = {
      {"not found", Canned(404, "error page")},
      {"no connection", Canned(200, "x", 4096, NetError::kConnect, 0)},
      {"broken transfer", Canned(200, "abcdef", 4096, NetError::kTransfer, 3)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    network_.ClearCalls();
    network_.SetReply(kUrl, c.reply);
    EXPECT_EQ(FetchUrlTextCached(network_, kWideUrl), "");
    // A failed download is not retried another way.
    EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 0u);
  }
  network_.SetBody(kUrl, "text");
  // A download that succeeds but whose cache file cannot be read also gives the empty text.
  network_.FailCacheReads(true);
  EXPECT_EQ(FetchUrlTextCached(network_, kWideUrl), "");
}

TEST_F(ServiceRequestsTest, HeldCacheFileFallsBackToTheStream) {
  network_.SetBody(kUrl, "old");
  ASSERT_EQ(FetchUrlTextCached(network_, kWideUrl), "old");
  const std::string path = network_.CachePathFor(kUrl);
  network_.HoldCacheFile(path);  // another process reads it
  network_.SetReply(kUrl, Canned(200, std::string("new\0x", 5)));
  network_.ClearCalls();

  // The held file cannot be opened, so the new reply comes through one stream, cut at its zero
  // byte.
  EXPECT_EQ(FetchUrlTextCached(network_, kWideUrl), "new");
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 1u);
  std::string content;
  ASSERT_TRUE(network_.CacheContent(path, &content));
  EXPECT_EQ(content, "old");  // the held file was left alone

  // Held, and the stream fails too: the empty text.
  CannedReply broken = Canned(200, "abc", 4096, NetError::kTransfer, 2);
  network_.SetReply(kUrl, broken);
  network_.PutCacheFile(path, "old");
  EXPECT_EQ(FetchUrlTextCached(network_, kWideUrl), "");
  network_.ReleaseCacheFile(path);
}

TEST_F(ServiceRequestsTest, SendServiceGetSendsTheNotification) {
  const std::string url =
      "https://svc.example:8443/client/stat.json?reqType=B&channelCode="
      "AA00000027&eventType=1&id=%ED%95%9C";
  // A 404 reply changes nothing, since SendServiceGet reports nothing either way.
  network_.SetReply(url, Canned(404, "ignored"));
  // The host's trailing slash is dropped, and the path's non-ASCII character arrives as its three
  // UTF-8 bytes "%ED%95%9C".
  SendServiceGet(network_, "https://svc.example:8443/",
                 u"/client/stat.json?reqType=B&channelCode=AA00000027"
                 u"&eventType=1&id=\uD55C");
  auto calls = network_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, NetworkCall::Kind::kSend);
  const HttpRequest& request = calls[0].request;
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, url);
  EXPECT_EQ(request.headers,
            std::vector<std::string>{"Content-Type: text/html"});
  EXPECT_EQ(request.user_agent, "Mozilla/4.0 (compatible)");
  EXPECT_TRUE(request.body.empty());
  EXPECT_TRUE(request.no_cache);
  EXPECT_TRUE(request.no_cookies);
  // No cancel hook is set on the request.
  EXPECT_EQ(request.cancel, nullptr);
}

TEST_F(ServiceRequestsTest, SendServiceGetWithoutHostOrPathSendsNothing) {
  // An empty host gives an empty address and an empty path fails encoding, so neither of these two
  // calls reaches Send.
  SendServiceGet(network_, "", u"/client/stat.json");
  SendServiceGet(network_, "https://svc.example", u"");
  EXPECT_TRUE(network_.Calls().empty());
  // Nothing listens: silently lost.
  SendServiceGet(network_, "https://svc.example", u"/x");
  // With no reply set, the Send is still made, once.
  EXPECT_EQ(network_.Calls().size(), 1u);
}

}  // namespace
}  // namespace corvane
