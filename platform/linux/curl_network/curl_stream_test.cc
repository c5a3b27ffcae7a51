/*
 * Tests CurlNetwork::OpenStream against the fixture's loopback server. The cases cover plain,
 * chunked and empty bodies read in steps both smaller and larger than the body, and error statuses
 * that refuse the stream. Further cases cover a connection cut partway, a multi-megabyte body read
 * slowly, and a stream destroyed early.
 */
#include <string>

#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/curl_network/curl_network_test_support.h"

namespace corvane {
namespace {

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
  // Steps of 1 and 4095 against the 7-byte body with an embedded NUL cover reads smaller and
  // larger than the data.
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
    // A Read after kEnd must keep returning kEnd with no bytes.
    char byte;
    StreamRead again = stream->Read(&byte, 1);
    EXPECT_EQ(again.status, StreamStatus::kEnd);
    EXPECT_EQ(again.bytes, 0u);
  }
}

TEST_F(CurlNetworkTest, StreamFailsOnErrorStatus) {
  // One path is reused with each status; a non-2xx reply gives no stream, kHttpStatus and that
  // status in result.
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
  // Only 5000 of the 100000 declared bytes are sent, so all received bytes must reach the reader
  // before kError, and error() gives kTransfer.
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
  // 3 MiB plus 5 bytes is far above kMaxBuffered and not a multiple of the 1000-byte step, so the
  // transfer pauses and resumes many times and ends on a 733-byte read.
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
  // A new stream must still open after the early close.
  ServerResponse small;
  small.body = "ok";
  server_.Serve("/small", small);
  stream = network_.OpenStream(server_.Url("/small"), &result);
  ASSERT_NE(stream, nullptr);
}

}  // namespace
}  // namespace corvane
