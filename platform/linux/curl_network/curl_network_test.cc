/*
 * Tests Send and OpenStream of CurlNetwork against the fixture's local server, checking what the
 * server received as well as what the sink got. It covers the exact method, target, body and
 * header fields, and the removal of default headers. Any HTTP status is delivered as success. It
 * also checks redirects, failure kinds, large bodies in bounded pieces, and stopping by the sink
 * or by the cancel flag, including while the peer sends nothing.
 */
#include "platform/linux/curl_network/curl_network.h"

#include <atomic>
#include <memory>
#include <string>

#include "base/mutex.h"
#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network_test_support.h"

namespace corvane {
namespace {

TEST_F(CurlNetworkTest, SendsExactlyTheRequestAsked) {
  server_.Serve("/p", ServerResponse());
  HttpRequest request;
  request.method = "POST";
  // The query, including %20, must reach the server unchanged.
  request.url = server_.Url("/p?a=1&b=%20");
  request.headers = {"Content-Type: application/x-www-form-urlencoded",
                     "X-Two: a b"};
  request.user_agent = "KYX Renovo agent";
  request.body = "k=v";
  RecordingSink sink;
  NetResult result = network_.Send(request, &sink);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.http_status, 200);

  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const ServerRequest& got = requests[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/p?a=1&b=%20");
  EXPECT_EQ(got.body, "k=v");
  ASSERT_NE(got.Header("User-Agent"), nullptr);
  EXPECT_EQ(*got.Header("User-Agent"), "KYX Renovo agent");
  // Exactly one Content-Type: the caller's field takes the place of libcurl's form type.
  EXPECT_EQ(got.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(*got.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(*got.Header("X-Two"), "a b");
  // Accept and Expect are absent because Send lists them with empty values.
  EXPECT_EQ(got.Header("Accept"), nullptr);
  EXPECT_EQ(got.Header("Expect"), nullptr);
  EXPECT_EQ(got.Header("Cookie"), nullptr);
  EXPECT_EQ(got.Header("Cache-Control"), nullptr);
}

TEST_F(CurlNetworkTest, MethodsAndFlags) {
  server_.Serve("/m", ServerResponse());
  static const struct {
    const char* method;
    const char* body;
    bool no_cache;
    const char* length;  // Content-Length the server saw, nullptr: none
  } kCases[] = {
      {"GET", "", false, nullptr}, {"GET", "", true, nullptr},
      {"POST", "", false, "0"},    {"HEAD", "", false, nullptr},
      {"PUT", "xyz", false, "3"},  {"DELETE", "", false, "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.method);
    server_.ClearRequests();
    HttpRequest request;
    request.method = c.method;
    request.url = server_.Url("/m");
    request.body = c.body;
    request.no_cache = c.no_cache;
    request.no_cookies = true;
    RecordingSink sink;
    ASSERT_TRUE(network_.Send(request, &sink).ok());
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].body, c.body);
    // No case sets Content-Type, so the empty removal line keeps libcurl's form type away.
    EXPECT_EQ(requests[0].Header("Content-Type"), nullptr);
    // POST and DELETE with empty bodies still carry Content-Length 0, because every method but a
    // body-less GET and HEAD goes through the POST setup.
    const std::string* length = requests[0].Header("Content-Length");
    if (c.length == nullptr) {
      EXPECT_EQ(length, nullptr);
    } else {
      ASSERT_NE(length, nullptr);
      EXPECT_EQ(*length, c.length);
    }
    EXPECT_EQ(requests[0].Header("Pragma") != nullptr, c.no_cache);
    if (c.no_cache) {
      EXPECT_EQ(*requests[0].Header("Cache-Control"), "no-cache");
    }
  }
}

TEST_F(CurlNetworkTest, DeliversAnyStatusWithHeadAndBody) {
  ServerResponse missing;
  missing.status = 404;
  missing.headers = {{"X-Why", "gone"}};
  missing.body = "no such page";
  server_.Serve("/missing", missing);
  HttpRequest request;
  request.url = server_.Url("/missing");
  RecordingSink sink;
  NetResult result = network_.Send(request, &sink);
  // A 404 is still a successful exchange for Send; only DownloadToCache turns a status into an
  // error.
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.http_status, 404);
  EXPECT_EQ(sink.head.status, 404);
  // 12 is the length of "no such page".
  EXPECT_EQ(sink.head.content_length, 12);
  // Looked up with a lower-case name although the server sent X-Why.
  ASSERT_NE(sink.head.Find("x-why"), nullptr);
  EXPECT_EQ(sink.body, "no such page");
}

TEST_F(CurlNetworkTest, FollowsRedirectsAndReportsTheFinalHead) {
  ServerResponse moved;
  moved.status = 302;
  moved.headers = {{"Location", "/final"}};
  moved.body = "moved body is not delivered";
  server_.Serve("/start", moved);
  ServerResponse final_reply;
  final_reply.body = "here";
  final_reply.chunked = true;
  server_.Serve("/final", final_reply);
  HttpRequest request;
  request.url = server_.Url("/start");
  RecordingSink sink;
  ASSERT_TRUE(network_.Send(request, &sink).ok());
  // Only the final reply's head reaches the sink, and only once.
  EXPECT_EQ(sink.heads, 1);
  EXPECT_EQ(sink.head.status, 200);
  // -1 because the chunked reply carries no Content-Length.
  EXPECT_EQ(sink.head.content_length, -1);
  EXPECT_EQ(sink.body, "here");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/final");
}

TEST_F(CurlNetworkTest, RedirectLoopEndsInFailure) {
  ServerResponse loop;
  loop.status = 301;
  loop.headers = {{"Location", "/loop"}};
  server_.Serve("/loop", loop);
  HttpRequest request;
  request.url = server_.Url("/loop");
  RecordingSink sink;
  NetResult result = network_.Send(request, &sink);
  EXPECT_EQ(result.error, NetError::kTransfer);
  EXPECT_EQ(sink.heads, 0);
  // The first request plus one per followed redirect.
  EXPECT_EQ(server_.RequestCount(), static_cast<size_t>(kMaxRedirects + 1));
}

TEST_F(CurlNetworkTest, RedirectToAnotherSchemeIsRefused) {
  ServerResponse moved;
  moved.status = 302;
  moved.headers = {{"Location", "file:///etc/passwd"}};
  server_.Serve("/start", moved);
  HttpRequest request;
  request.url = server_.Url("/start");
  RecordingSink sink;
  NetResult result = network_.Send(request, &sink);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(sink.body, "");
}

TEST_F(CurlNetworkTest, FailuresOfTheExchange) {
  RefusingPort refusing;
  ServerResponse cut = PatternBody(100000, true);
  cut.cut_after = 5000;
  server_.Serve("/cut", cut);
  ServerResponse garbage;
  garbage.raw = "this is not http\r\n\r\n";
  server_.Serve("/garbage", garbage);
  static const struct {
    const char* name;
    std::string url;
    NetError error;
    bool stream_opens;  // the head arrives before the failure
  } kCases[] = {
      {"refused", refusing.Url("/x"), NetError::kConnect, false},
      {"cut in the middle", server_.Url("/cut"), NetError::kTransfer, true},
      {"not http", server_.Url("/garbage"), NetError::kTransfer, false},
      {"not http scheme", "gopher://127.0.0.1/", NetError::kBadRequest, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.url = c.url;
    RecordingSink sink;
    NetResult result = network_.Send(request, &sink);
    EXPECT_EQ(result.error, c.error) << result.message;
    EXPECT_FALSE(result.message.empty());
    NetResult open_result;
    auto stream = network_.OpenStream(c.url, &open_result);
    EXPECT_EQ(stream != nullptr, c.stream_opens);
    if (!c.stream_opens) {
      // Where no stream opens, OpenStream reports the same error kind as Send.
      EXPECT_EQ(open_result.error, c.error);
    }
  }
}

TEST_F(CurlNetworkTest, BigBodyArrivesInPiecesWithoutCopies) {
  const int64_t kSize = 8 * 1024 * 1024 + 17;
  server_.Serve("/big", PatternBody(kSize, false));
  HttpRequest request;
  request.url = server_.Url("/big");
  RecordingSink sink;
  ASSERT_TRUE(network_.Send(request, &sink).ok());
  EXPECT_TRUE(IsPattern(sink.body, kSize));
  // Pieces are bounded by kReceiveBufferSize, so the body must arrive as at least kSize /
  // kReceiveBufferSize of them.
  EXPECT_GE(sink.pieces, kSize / kReceiveBufferSize);
  EXPECT_LE(sink.largest_piece, static_cast<size_t>(kReceiveBufferSize));
}

TEST_F(CurlNetworkTest, SinkStopsTheTransfer) {
  server_.Serve("/big", PatternBody(4 * 1024 * 1024, true));
  HttpRequest request;
  request.url = server_.Url("/big");
  RecordingSink sink;
  sink.stop_after_pieces = 2;
  NetResult result = network_.Send(request, &sink);
  EXPECT_EQ(result.error, NetError::kCancelled);
  // The head was complete before the sink stopped, so its status is still reported with
  // kCancelled.
  EXPECT_EQ(result.http_status, 200);
  EXPECT_EQ(sink.pieces, 2);
}

// A sink that sets the shared cancel flag after the first piece, as the
// user's Cancel does from another thread.
class CancellingSink : public RecordingSink {
 public:
  explicit CancellingSink(std::atomic<bool>* flag) : flag_(flag) {}
  // Records the piece and then sets the flag; OnWrite sees the flag before the next piece, so
  // exactly one piece is delivered.
  bool OnData(const char* data, size_t size) override {
    RecordingSink::OnData(data, size);
    flag_->store(true);
    return true;
  }

 private:
  std::atomic<bool>* flag_;
};

TEST_F(CurlNetworkTest, CancelFlagStopsBeforeTheNextPiece) {
  server_.Serve("/big", PatternBody(4 * 1024 * 1024, true));
  std::atomic<bool> cancel{false};
  HttpRequest request;
  request.url = server_.Url("/big");
  request.cancel = &cancel;
  CancellingSink sink(&cancel);
  EXPECT_EQ(network_.Send(request, &sink).error, NetError::kCancelled);
  EXPECT_EQ(sink.pieces, 1);

  // Already set before the start: nothing is delivered.
  RecordingSink untouched;
  // The flag is still set from the first run, so the transfer is cancelled no later than the
  // finished head, before OnHead or any data.
  EXPECT_EQ(network_.Send(request, &untouched).error, NetError::kCancelled);
  EXPECT_EQ(untouched.pieces, 0);
}

// The server sends the head, then waits for the test; the cancel flag must
// end the transfer while it waits for body bytes that never come.
TEST_F(CurlNetworkTest, CancelFlagEndsATransferWaitingForThePeer) {
  // Shared with the server's connection thread, which may still be leaving
  // the wait when the test body ends.
  struct Gate {
    Mutex mutex;
    CondVar changed;
    bool released GUARDED_BY(mutex) = false;
  };
  auto gate = std::make_shared<Gate>();
  ServerResponse stalled;
  // Ten body bytes are announced, but the writer blocks until released, so only the progress
  // callback can notice the flag.
  stalled.body_length = 10;
  stalled.body_writer = [gate](BodyWriter& writer) {
    MutexLock lock(gate->mutex);
    while (!gate->released) gate->changed.Wait(gate->mutex);
    return false;
  };
  server_.Serve("/stall", stalled);

  class FlagOnHead : public RecordingSink {
   public:
    explicit FlagOnHead(std::atomic<bool>* flag) : flag_(flag) {}
    bool OnHead(const HttpReplyHead& head) override {
      RecordingSink::OnHead(head);
      flag_->store(true);  // the user presses Cancel while nothing arrives
      return true;
    }
    std::atomic<bool>* flag_;
  };
  std::atomic<bool> cancel{false};
  HttpRequest request;
  request.url = server_.Url("/stall");
  request.cancel = &cancel;
  FlagOnHead sink(&cancel);
  NetResult result = network_.Send(request, &sink);
  // Ended by OnProgress, since no data callback runs while the writer waits.
  EXPECT_EQ(result.error, NetError::kCancelled);
  EXPECT_EQ(sink.heads, 1);
  {
    MutexLock lock(gate->mutex);
    // Releases the server's writer so its connection thread can finish.
    gate->released = true;
  }
  gate->changed.SignalAll();
}

}  // namespace
}  // namespace corvane
