// Helpers shared by the tests of CurlNetwork: a temporary cache folder, a
// port that refuses connections, recording sinks, patterned bodies and the
// fixture with a loopback server.
#ifndef PLATFORM_LINUX_CURL_NETWORK_CURL_NETWORK_TEST_SUPPORT_H_
#define PLATFORM_LINUX_CURL_NETWORK_CURL_NETWORK_TEST_SUPPORT_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {

// The loopback server is reached directly even where a proxy is configured.
inline const bool kNoProxy = [] {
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
inline char PatternByte(int64_t i) {
  return static_cast<char>((i * 7 + i / 251) & 0xff);
}

inline ServerResponse PatternBody(int64_t size, bool with_length) {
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

inline bool IsPattern(const std::string& body, int64_t size) {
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

}  // namespace corvane

#endif  // PLATFORM_LINUX_CURL_NETWORK_CURL_NETWORK_TEST_SUPPORT_H_
