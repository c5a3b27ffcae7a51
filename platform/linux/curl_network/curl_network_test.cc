#include "platform/linux/curl_network/curl_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

// The loopback server is reached directly even where a proxy is configured.
const bool kNoProxy = [] {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

// A port on 127.0.0.1 where nothing listens: bound but never listening, so
// a connection is refused for as long as the object lives.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") +
        "/corvane-net-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    std::string command = "rm -rf '" + path_ + "'";
    (void)std::system(command.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Collects what Send delivers; optionally stops after some pieces.
class RecordingSink : public HttpSink {
 public:
  bool OnHead(const HttpReplyHead& head) override {
    ++heads;
    this->head = head;
    return true;
  }
  bool OnData(const char* data, size_t size) override {
    EXPECT_EQ(heads, 1);
    body.append(data, size);
    ++pieces;
    largest_piece = std::max(largest_piece, size);
    return stop_after_pieces < 0 || pieces < stop_after_pieces;
  }
  int heads = 0;
  HttpReplyHead head;
  std::string body;
  int pieces = 0;
  size_t largest_piece = 0;
  int stop_after_pieces = -1;
};

// A body of `size` bytes whose every byte depends on its position.
char PatternByte(int64_t i) {
  return static_cast<char>((i * 7 + i / 251) & 0xff);
}

ServerResponse PatternBody(int64_t size, bool with_length) {
  ServerResponse response;
  response.body_length = with_length ? size : -1;
  response.body_writer = [size](BodyWriter& writer) {
    char block[16384];
    for (int64_t pos = 0; pos < size;) {
      size_t n =
          static_cast<size_t>(std::min<int64_t>(sizeof block, size - pos));
      for (size_t i = 0; i < n; ++i) block[i] = PatternByte(pos + i);
      if (!writer.Write(block, n)) return false;
      pos += static_cast<int64_t>(n);
    }
    return true;
  };
  return response;
}

bool IsPattern(const std::string& body, int64_t size) {
  if (static_cast<int64_t>(body.size()) != size) return false;
  for (int64_t i = 0; i < size; ++i) {
    if (body[static_cast<size_t>(i)] != PatternByte(i)) return false;
  }
  return true;
}

class CurlNetworkTest : public ::testing::Test {
 protected:
  CurlNetworkTest() : network_(cache_dir_.path() + "/cache") {}

  std::string ReadStream(ByteStream* stream, size_t step, StreamStatus* last) {
    std::string out;
    std::vector<char> buffer(step);
    for (;;) {
      StreamRead read = stream->Read(buffer.data(), buffer.size());
      out.append(buffer.data(), read.bytes);
      if (read.status != StreamStatus::kMore) {
        *last = read.status;
        return out;
      }
      EXPECT_GT(read.bytes, 0u);
    }
  }

  TempFolder cache_dir_;
  LoopbackHttpServer server_;
  CurlNetwork network_;
};

TEST_F(CurlNetworkTest, SendsExactlyTheRequestAsked) {
  server_.Serve("/p", ServerResponse());
  HttpRequest request;
  request.method = "POST";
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
  EXPECT_EQ(got.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(*got.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(*got.Header("X-Two"), "a b");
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
    EXPECT_EQ(requests[0].Header("Content-Type"), nullptr);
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
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.http_status, 404);
  EXPECT_EQ(sink.head.status, 404);
  EXPECT_EQ(sink.head.content_length, 12);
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
  EXPECT_EQ(sink.heads, 1);
  EXPECT_EQ(sink.head.status, 200);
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
  EXPECT_EQ(result.http_status, 200);
  EXPECT_EQ(sink.pieces, 2);
}

// A sink that sets the shared cancel flag after the first piece, as the
// user's Cancel does from another thread.
class CancellingSink : public RecordingSink {
 public:
  explicit CancellingSink(std::atomic<bool>* flag) : flag_(flag) {}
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
  EXPECT_EQ(network_.Send(request, &untouched).error, NetError::kCancelled);
  EXPECT_EQ(untouched.pieces, 0);
}

// The server sends the head, then waits for the test; the cancel flag must
// end the transfer while it waits for body bytes that never come.
TEST_F(CurlNetworkTest, CancelFlagEndsATransferWaitingForThePeer) {
  // Shared with the server's connection thread, which may still be leaving
  // the wait when the test body ends.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  auto gate = std::make_shared<Gate>();
  ServerResponse stalled;
  stalled.body_length = 10;
  stalled.body_writer = [gate](BodyWriter& writer) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->changed.wait(lock, [&] { return gate->released; });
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
  EXPECT_EQ(result.error, NetError::kCancelled);
  EXPECT_EQ(sink.heads, 1);
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->released = true;
  }
  gate->changed.notify_all();
}

TEST_F(CurlNetworkTest, StreamDeliversTheBodyInReadsOfAnySize) {
  std::string body("abc\0def", 7);
  ServerResponse plain;
  plain.body = body;
  server_.Serve("/plain", plain);
  ServerResponse chunked = plain;
  chunked.chunked = true;
  chunked.chunk_size = 3;
  server_.Serve("/chunked", chunked);
  server_.Serve("/empty", ServerResponse());
  static const struct {
    const char* target;
    size_t step;
    std::string expected;
  } kCases[] = {
      {"/plain", 1, body},     {"/plain", 4095, body}, {"/chunked", 2, body},
      {"/chunked", 100, body}, {"/empty", 10, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.step));
    NetResult result;
    auto stream = network_.OpenStream(server_.Url(c.target), &result);
    ASSERT_NE(stream, nullptr) << result.message;
    EXPECT_EQ(result.http_status, 200);
    StreamStatus last;
    EXPECT_EQ(ReadStream(stream.get(), c.step, &last), c.expected);
    EXPECT_EQ(last, StreamStatus::kEnd);
    char byte;
    StreamRead again = stream->Read(&byte, 1);
    EXPECT_EQ(again.status, StreamStatus::kEnd);
    EXPECT_EQ(again.bytes, 0u);
  }
}

TEST_F(CurlNetworkTest, StreamFailsOnErrorStatus) {
  static const int kStatuses[] = {404, 500, 403};
  for (int status : kStatuses) {
    ServerResponse reply;
    reply.status = status;
    reply.body = "error page";
    server_.Serve("/e", reply);
    NetResult result;
    EXPECT_EQ(network_.OpenStream(server_.Url("/e"), &result), nullptr);
    EXPECT_EQ(result.error, NetError::kHttpStatus);
    EXPECT_EQ(result.http_status, status);
  }
}

TEST_F(CurlNetworkTest, StreamGivesTheBytesBeforeABreakThenTheError) {
  ServerResponse cut = PatternBody(100000, true);
  cut.cut_after = 5000;
  server_.Serve("/cut", cut);
  NetResult result;
  auto stream = network_.OpenStream(server_.Url("/cut"), &result);
  ASSERT_NE(stream, nullptr);
  StreamStatus last;
  std::string got = ReadStream(stream.get(), 4095, &last);
  EXPECT_EQ(last, StreamStatus::kError);
  EXPECT_EQ(got.size(), 5000u);
  EXPECT_EQ(stream->error().error, NetError::kTransfer);
}

TEST_F(CurlNetworkTest, StreamOfABigBodyWithASlowReader) {
  const int64_t kSize = 3 * 1024 * 1024 + 5;
  server_.Serve("/big", PatternBody(kSize, true));
  NetResult result;
  auto stream = network_.OpenStream(server_.Url("/big"), &result);
  ASSERT_NE(stream, nullptr);
  StreamStatus last;
  EXPECT_TRUE(IsPattern(ReadStream(stream.get(), 1000, &last), kSize));
  EXPECT_EQ(last, StreamStatus::kEnd);
}

TEST_F(CurlNetworkTest, ClosingAStreamEarlyAbortsIt) {
  server_.Serve("/big", PatternBody(16 * 1024 * 1024, true));
  NetResult result;
  auto stream = network_.OpenStream(server_.Url("/big"), &result);
  ASSERT_NE(stream, nullptr);
  char buffer[100];
  EXPECT_EQ(stream->Read(buffer, sizeof buffer).bytes, 100u);
  stream.reset();  // must not wait for the remaining 16 MB
  ServerResponse small;
  small.body = "ok";
  server_.Serve("/small", small);
  stream = network_.OpenStream(server_.Url("/small"), &result);
  ASSERT_NE(stream, nullptr);
}

TEST_F(CurlNetworkTest, DownloadToCacheWritesOneFilePerAddress) {
  ServerResponse reply;
  reply.body = std::string("list\0tail", 9);
  server_.Serve("/data/site/list.json", reply);
  const std::string url = server_.Url("/data/site/list.json");
  std::string path;
  NetResult result = network_.DownloadToCache(url, &path);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.http_status, 200);
  EXPECT_EQ(path, network_.cache().FileFor(url));

  auto file = network_.OpenCacheFileExclusive(path, &result);
  ASSERT_NE(file, nullptr) << result.message;
  std::string content;
  ASSERT_TRUE(file->ReadAll(&content));
  EXPECT_EQ(content, reply.body);
  file.reset();

  std::string other_path;
  ASSERT_TRUE(network_.DownloadToCache(url + "?x", &other_path).ok());
  EXPECT_NE(other_path, path);
}

TEST_F(CurlNetworkTest, DownloadToCacheFailuresKeepTheOldFile) {
  ServerResponse good;
  good.body = "good";
  server_.Serve("/doc", good);
  const std::string url = server_.Url("/doc");
  std::string path;
  ASSERT_TRUE(network_.DownloadToCache(url, &path).ok());

  ServerResponse error_page;
  error_page.status = 500;
  error_page.body = "error page";
  ServerResponse cut = PatternBody(100000, true);
  cut.cut_after = 10;
  static const struct {
    const char* name;
    ServerResponse reply;
    NetError error;
  } kCases[] = {
      {"error status", error_page, NetError::kHttpStatus},
      {"broken transfer", cut, NetError::kTransfer},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    server_.Serve("/doc", c.reply);
    std::string unchanged = "unchanged";
    NetResult result = network_.DownloadToCache(url, &unchanged);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(unchanged, "unchanged");
    auto file = network_.OpenCacheFileExclusive(path, &result);
    ASSERT_NE(file, nullptr);
    std::string content;
    ASSERT_TRUE(file->ReadAll(&content));
    EXPECT_EQ(content, "good");
  }
}

TEST_F(CurlNetworkTest, DownloadIntoAHeldFileSucceedsAndLeavesIt) {
  ServerResponse reply;
  reply.body = "v1";
  server_.Serve("/doc", reply);
  const std::string url = server_.Url("/doc");
  std::string path;
  ASSERT_TRUE(network_.DownloadToCache(url, &path).ok());
  NetResult result;
  auto held = network_.OpenCacheFileExclusive(path, &result);
  ASSERT_NE(held, nullptr);

  reply.body = "v2";
  server_.Serve("/doc", reply);
  std::string again;
  ASSERT_TRUE(network_.DownloadToCache(url, &again).ok());
  EXPECT_EQ(again, path);
  EXPECT_EQ(network_.OpenCacheFileExclusive(path, &result), nullptr);
  EXPECT_EQ(result.error, NetError::kLocked);
  held.reset();

  ASSERT_TRUE(network_.DownloadToCache(url, &again).ok());
  auto file = network_.OpenCacheFileExclusive(path, &result);
  ASSERT_NE(file, nullptr);
  std::string content;
  ASSERT_TRUE(file->ReadAll(&content));
  EXPECT_EQ(content, "v2");
}

TEST_F(CurlNetworkTest, ConcurrentCallsFromSeveralThreads) {
  ServerResponse reply;
  reply.body = "same";
  server_.Serve("/doc", reply);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        std::string path;
        HttpRequest request;
        request.url = server_.Url("/doc");
        RecordingSink sink;
        if (network_.DownloadToCache(request.url, &path).ok() &&
            network_.Send(request, &sink).ok() && sink.body == "same") {
          ++good;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 40);
}

}  // namespace
}  // namespace corvane
