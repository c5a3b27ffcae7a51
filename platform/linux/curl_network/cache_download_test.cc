/*
 * Tests DownloadToCache and OpenCacheFileExclusive end to end against the fixture's local server.
 * Each address gets its own file. A failed download leaves both the stored copy and the caller's
 * path alone. A download while a reader holds the file still succeeds but keeps the old content.
 * Concurrent calls from several threads all succeed.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/curl_network/curl_network_test_support.h"

namespace corvane {
namespace {

TEST_F(CurlNetworkTest, DownloadToCacheWritesOneFilePerAddress) {
  ServerResponse reply;
  // The body has a zero byte in the middle, so the stored copy is compared by its full length of 9
  // bytes and not as a C string.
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
  // A different query string changes the digest, so this address gets a second file beside the
  // first.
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
  // The server stops after 10 body bytes of a 100000-byte reply, so the transfer fails after some
  // bytes were already written to the temporary file.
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
    // The sentinel shows that the path argument is written only when the download succeeds.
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
  // Succeeds and reports the same path, although Commit dropped the fresh copy because `held`
  // still has the file.
  ASSERT_TRUE(network_.DownloadToCache(url, &again).ok());
  EXPECT_EQ(again, path);
  EXPECT_EQ(network_.OpenCacheFileExclusive(path, &result), nullptr);
  EXPECT_EQ(result.error, NetError::kLocked);
  held.reset();

  // With the hold gone, the same download now replaces the file with v2.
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
  // 4 threads times 10 rounds gives the 40 successes expected below; each round downloads and
  // sends through the one shared network_.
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
