// The service request helpers over the real network (libcurl) against a
// loopback HTTP server, with the download cache in a temporary folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/net/service_requests.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

// The loopback server is reached directly even where a proxy is configured.
const bool kNoProxy = [] {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  // Runs at static initialisation, before any test creates a CurlNetwork, and sets both spellings
  // since either one may be read.
  return true;
}();

// A fresh directory under $TMPDIR (or /tmp when that is unset or empty), removed with its contents
// when the fixture ends; it holds the network's download cache.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") +
        "/corvane-net-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so on success pattern is the created path; on failure
    // the path stays empty.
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

// A child process that holds an exclusive flock on a file until released.
class LockingChild {
 public:
  // Two pipes order the processes: the child reports through ready whether it got the lock, then
  // blocks on release until the parent's write end closes, so the lock lasts until the destructor.
  explicit LockingChild(const std::string& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      int fd = ::open(path.c_str(), O_RDONLY);
      // LOCK_NB makes the child report 0 instead of waiting when the file is already locked; a
      // file that cannot be opened also reports 0.
      char locked = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
      (void)::write(ready[1], &locked, 1);
      char byte;
      (void)::read(release[0], &byte, 1);  // returns when the parent closes
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char locked = 0;
    // Blocks until the child has tried the lock, so locked() is settled when the constructor
    // returns; a child that exits before writing gives a short read and false.
    locked_ = ::read(ready[0], &locked, 1) == 1 && locked == 1;
    ::close(ready[0]);
  }
  ~LockingChild() {
    // Closing the last write end gives the child end-of-file; it then exits, dropping its lock,
    // and waitpid reaps it.
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

// The file's bytes, zero bytes included; a file that cannot be opened gives the empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ServiceRequestsLoopbackTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so temp_ exists before network_ takes its cache folder
  // from it.
  ServiceRequestsLoopbackTest() : network_(temp_.path() + "/cache") {}

  std::u16string WideUrl(const std::string& target) {
    return ToWide(server_.Url(target));
  }

  TempFolder temp_;
  LoopbackHttpServer server_;
  CurlNetwork network_;
};

// Each case runs both helpers against the same served reply, and the stream read and the cache
// download must agree on the text, on the zero-byte cut and on giving nothing for 404 and 500.
TEST_F(ServiceRequestsLoopbackTest, BothHelpersOnTheSameReplies) {
  std::string big;
  // 3 MiB of a repeating alphabet, far beyond one kFetchReadSize read, so a lost or reordered
  // piece shows in the comparison.
  for (int i = 0; i < 3 * 1024 * 1024; ++i) {
    big.push_back(static_cast<char>('a' + i % 26));
  }
  auto reply = [](int status, std::string body, bool chunked) {
    ServerResponse r;
    r.status = status;
    r.body = std::move(body);
    r.chunked = chunked;
    // Chunked replies go out 1000 bytes at a time, so the zero byte at offset 2500 arrives in the
    // third chunk.
    r.chunk_size = 1000;
    return r;
  };
  const struct {
    const char* name;
    ServerResponse response;
    bool ok;
    std::string text;
  } kCases[] = {
      {"normal", reply(200, "{\"list\":[]}", false), true, "{\"list\":[]}"},
      {"zero byte", reply(200, std::string("abc\0def", 7), false), true, "abc"},
      {"zero byte in a later chunk",
       reply(200, std::string(2500, 'x') + '\0' + "tail", true), true,
       std::string(2500, 'x')},
      {"big reply in many pieces", reply(200, big, true), true, big},
      {"not found", reply(404, "<html>missing</html>", false), false, ""},
      {"server error", reply(500, "<html>oops</html>", false), false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    server_.Serve("/doc", c.response);
    std::string out;
    EXPECT_EQ(FetchUrlText(network_, WideUrl("/doc"), &out), c.ok);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(FetchUrlTextCached(network_, WideUrl("/doc")), c.text);
  }
}

TEST_F(ServiceRequestsLoopbackTest, ConnectionRefused) {
  // Bound but not listening: every connection is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The socket is bound with port 0, so the system picks a free port, and getsockname reads it
  // back for the address.
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address),
            0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  std::u16string url = ToWide(
      "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x");
  std::string out;
  EXPECT_FALSE(FetchUrlText(network_, url, &out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(FetchUrlTextCached(network_, url), "");
  ::close(fd);
}

TEST_F(ServiceRequestsLoopbackTest, CachedFetchWritesTheCacheFile) {
  ServerResponse response;
  response.body = "channel list";
  server_.Serve("/data/site/banner/qyr_channel.list", response);
  const std::string url = server_.Url("/data/site/banner/qyr_channel.list");
  EXPECT_EQ(FetchUrlTextCached(network_, ToWide(url)), "channel list");
  // The cache file holds the reply as sent, and the single request shows the cached fetch did not
  // also open a stream.
  EXPECT_EQ(ReadFile(network_.cache().FileFor(url)), "channel list");
  ASSERT_EQ(server_.RequestCount(), 1u);
  EXPECT_EQ(server_.Requests()[0].method, "GET");
}

TEST_F(ServiceRequestsLoopbackTest, CacheFileLockedByAnotherProcess) {
  ServerResponse response;
  response.body = "first";
  server_.Serve("/data/site/list.json", response);
  const std::string url = server_.Url("/data/site/list.json");
  ASSERT_EQ(FetchUrlTextCached(network_, ToWide(url)), "first");
  const std::string path = network_.cache().FileFor(url);

  // The child's exclusive flock stands for another process reading the cache file.
  LockingChild child(path);
  ASSERT_TRUE(child.locked());
  response.body = std::string("second\0rest", 11);
  server_.Serve("/data/site/list.json", response);
  server_.ClearRequests();

  // The download succeeds but cannot replace the held file; the reply comes
  // through the stream instead, cut at its zero byte.
  EXPECT_EQ(FetchUrlTextCached(network_, ToWide(url)), "second");
  // One request for the download into the cache, then one for the stream fallback after the cache
  // file could not be opened.
  EXPECT_EQ(server_.RequestCount(), 2u);
  EXPECT_EQ(ReadFile(path), "first");
}

TEST_F(ServiceRequestsLoopbackTest, SendServiceGetSendsExactlyTheRequest) {
  server_.Serve("/client/stat.json", ServerResponse());
  SendServiceGet(network_, server_.BaseUrl(),
                 u"/client/stat.json?reqType=B&channelCode=AA00000027"
                 u"&eventType=3&id=0123abcd");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const ServerRequest& got = requests[0];
  EXPECT_EQ(got.method, "GET");
  // The path reaches the server as given, since none of its characters is one the encoder changes.
  EXPECT_EQ(got.target,
            "/client/stat.json?reqType=B&channelCode=AA00000027&eventType=3"
            "&id=0123abcd");
  EXPECT_EQ(got.body, "");
  ASSERT_NE(got.Header("User-Agent"), nullptr);
  EXPECT_EQ(*got.Header("User-Agent"), "Mozilla/4.0 (compatible)");
  EXPECT_EQ(got.HeaderCount("Content-Type"), 1);
  EXPECT_EQ(*got.Header("Content-Type"), "text/html");
  EXPECT_EQ(got.Header("Cookie"), nullptr);
  EXPECT_EQ(got.Header("Content-Length"), nullptr);
  ASSERT_NE(got.Header("Cache-Control"), nullptr);
  EXPECT_EQ(*got.Header("Cache-Control"), "no-cache");
}

TEST_F(ServiceRequestsLoopbackTest, SendServiceGetReadsAndDropsABigReply) {
  ServerResponse response;
  response.body = std::string(2 * 1024 * 1024, 'r');
  response.chunked = true;
  server_.Serve("/client/stat.json", response);
  // A 2 MiB chunked reply still takes one request, and SendServiceGet returns without reporting
  // anything.
  SendServiceGet(network_, server_.BaseUrl(), u"/client/stat.json?x=1");
  EXPECT_EQ(server_.RequestCount(), 1u);
}

}  // namespace
}  // namespace corvane
