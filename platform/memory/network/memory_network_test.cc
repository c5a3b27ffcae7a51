/*
 * Drives MemoryNetwork through its public calls. The tests cover piece-wise stream reads and a
 * failure after some bytes, early failures compared across OpenStream, DownloadToCache and Send,
 * cache holds and path checks, and the call log, with a cancel flag raised from inside the sink.
 */
#include "platform/memory/network/memory_network.h"

#include <atomic>
#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr char kUrl[] = "http://svc.example/doc";

// Collects what Send delivers. When cancel_after_first is set, it raises that flag during its
// first OnData, and Send notices before handing over the next piece.
class CollectingSink : public HttpSink {
 public:
  bool OnHead(const HttpReplyHead& head) override {
    status = head.status;
    return true;
  }
  bool OnData(const char* data, size_t size) override {
    body.append(data, size);
    ++pieces;
    if (cancel_after_first != nullptr) cancel_after_first->store(true);
    return true;
  }
  int status = 0;
  std::string body;
  int pieces = 0;
  std::atomic<bool>* cancel_after_first = nullptr;
};

TEST(MemoryNetworkTest, StreamHandsOverPiecesThenTheOutcome) {
  MemoryNetwork network;
  CannedReply reply;
  reply.body = "abcdefg";
  reply.piece_size = 3;
  network.SetReply(kUrl, reply);
  NetResult result;
  auto stream = network.OpenStream(kUrl, &result);
  ASSERT_NE(stream, nullptr);
  char buffer[16];
  // Seven bytes in pieces of 3 arrive as 3, 3, then the last byte already marked kEnd; reading
  // past the end keeps giving 0 bytes and kEnd.
  static const struct {
    size_t bytes;
    StreamStatus status;
  } kReads[] = {{3, StreamStatus::kMore},
                {3, StreamStatus::kMore},
                {1, StreamStatus::kEnd},
                {0, StreamStatus::kEnd}};
  for (const auto& expected : kReads) {
    StreamRead read = stream->Read(buffer, sizeof buffer);
    EXPECT_EQ(read.bytes, expected.bytes);
    EXPECT_EQ(read.status, expected.status);
  }

  // Only the first 4 of the 7 bytes are delivered: 3 bytes, then 1 byte still marked kMore, and
  // the failure comes on the next read with no bytes.
  reply.failure = NetError::kTransfer;
  reply.fail_after_bytes = 4;
  network.SetReply(kUrl, reply);
  stream = network.OpenStream(kUrl, &result);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Read(buffer, 10).bytes, 3u);
  StreamRead last = stream->Read(buffer, 10);
  EXPECT_EQ(last.bytes, 1u);
  EXPECT_EQ(last.status, StreamStatus::kMore);
  EXPECT_EQ(stream->Read(buffer, 10).status, StreamStatus::kError);
  EXPECT_EQ(stream->error().error, NetError::kTransfer);
}

TEST(MemoryNetworkTest, FailuresBeforeAnyData) {
  MemoryNetwork network;
  CannedReply missing;
  missing.status = 404;
  network.SetReply("http://svc.example/404", missing);
  CannedReply refused;
  refused.failure = NetError::kTls;
  network.SetReply("http://svc.example/tls", refused);
  // A 404 fails OpenStream and DownloadToCache with kHttpStatus, but Send delivers it without
  // error. The kTls reply fails before its head in all three calls.
  static const struct {
    const char* url;
    NetError open_error;
    NetError send_error;
  } kCases[] = {
      {"http://svc.example/404", NetError::kHttpStatus, NetError::kNone},
      {"http://svc.example/tls", NetError::kTls, NetError::kTls},
      {"http://svc.example/none", NetError::kConnect, NetError::kConnect},
      {"ftp://svc.example/", NetError::kBadRequest, NetError::kBadRequest},
  };
  for (const auto& c : kCases) {
    NetResult result;
    EXPECT_EQ(network.OpenStream(c.url, &result), nullptr) << c.url;
    EXPECT_EQ(result.error, c.open_error) << c.url;
    // A failed DownloadToCache must leave the out path untouched.
    std::string path = "unchanged";
    EXPECT_EQ(network.DownloadToCache(c.url, &path).error, c.open_error);
    EXPECT_EQ(path, "unchanged");
    HttpRequest request;
    request.url = c.url;
    CollectingSink sink;
    EXPECT_EQ(network.Send(request, &sink).error, c.send_error) << c.url;
  }
}

TEST(MemoryNetworkTest, CacheHoldsAndPaths) {
  MemoryNetwork network("/c");
  network.SetBody(kUrl, "v1");
  std::string path;
  ASSERT_TRUE(network.DownloadToCache(kUrl, &path).ok());
  EXPECT_EQ(path, network.CachePathFor(kUrl));
  NetResult result;
  auto file = network.OpenCacheFileExclusive(path, &result);
  ASSERT_NE(file, nullptr);
  // The first open still holds the path, so a second open is refused.
  EXPECT_EQ(network.OpenCacheFileExclusive(path, &result), nullptr);
  EXPECT_EQ(result.error, NetError::kLocked);

  // Downloading while the file is held succeeds but leaves the cache content at "v1", and the open
  // file reads its own copy.
  network.SetBody(kUrl, "v2");
  ASSERT_TRUE(network.DownloadToCache(kUrl, &path).ok());
  std::string content;
  ASSERT_TRUE(file->ReadAll(&content));
  EXPECT_EQ(content, "v1");
  file.reset();
  // Destroying the file released the hold, so this download writes "v2".
  ASSERT_TRUE(network.DownloadToCache(kUrl, &path).ok());
  ASSERT_TRUE(network.CacheContent(path, &content));
  EXPECT_EQ(content, "v2");

  EXPECT_EQ(network.OpenCacheFileExclusive("/c/missing", &result), nullptr);
  EXPECT_EQ(result.error, NetError::kNotFound);
  EXPECT_EQ(network.OpenCacheFileExclusive("/elsewhere/x", &result), nullptr);
  EXPECT_EQ(result.error, NetError::kBadRequest);
}

TEST(MemoryNetworkTest, SendRecordsAndHonoursTheCancelFlag) {
  MemoryNetwork network;
  CannedReply reply;
  reply.body = std::string(10, 'x');
  reply.piece_size = 4;
  network.SetReply(kUrl, reply);
  std::atomic<bool> cancel{false};
  HttpRequest request;
  request.method = "POST";
  request.url = kUrl;
  request.headers = {"X-A: 1"};
  request.cancel = &cancel;
  CollectingSink sink;
  sink.cancel_after_first = &cancel;
  // Ten bytes arrive in pieces of 4; the sink raises cancel during the first piece, so Send stops
  // before the second.
  EXPECT_EQ(network.Send(request, &sink).error, NetError::kCancelled);
  EXPECT_EQ(sink.pieces, 1);
  // The log keeps the whole request of a Send, method and headers included.
  auto calls = network.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, NetworkCall::Kind::kSend);
  EXPECT_EQ(calls[0].request.method, "POST");
  EXPECT_EQ(calls[0].request.headers, request.headers);
}

}  // namespace
}  // namespace corvane
