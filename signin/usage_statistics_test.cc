/*
 * Tests request-path building against fixed expected strings, then exercises UsageStatistics in
 * two ways. One goes through the real network to a loopback HTTP server and checks what arrives.
 * The other uses an in-memory network whose recorded send calls show which requests were sent. The
 * client id is written to, or read back from, a memory settings store under the product key.
 * FakeUuidSource counts the ids it makes, which reveals whether the hash was computed more than
 * once.
 */
#include "signin/usage_statistics.h"

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/crypto/client_crypto.h"
#include "core/identity/product_keys.h"
#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

constexpr char16_t kStoredId[] = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// Creates the product key and writes the given client id into it, so ClientHash reads this id
// instead of making one. A failed ASSERT ends only this helper.
void StoreClientId(SettingsStore& store, std::u16string_view id) {
  RegKey key;
  ASSERT_EQ(store.CreateKey(RegRoot::kCurrentUser, kHalvexKeyPath,
                            KEY_ALL_ACCESS, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteStringValue(key, kClientIdValue, id, REG_SZ), ERROR_SUCCESS);
}

std::u16string StoredClientId(SettingsStore& store) {
  RegKey key;
  if (store.OpenKey(RegRoot::kCurrentUser, kHalvexKeyPath, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return u"<no key>";
  }
  std::u16string text;
  if (ReadUntypedText(key, kClientIdValue, 1000, &text) != ERROR_SUCCESS) {
    return u"<none>";
  }
  return text;
}

// The value of `name` in a query text "a=1&b=2", or "<missing>".
std::string QueryParam(const std::string& query, const std::string& name) {
  // Splits on '&' and returns what follows the first part starting with "name=". For "a=1&id=x"
  // and "id", "a=1" does not match, start moves to 4, and "x" is returned. The loop runs while
  // start <= size so that a trailing empty part is still examined.
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    // rfind starting at position 0 can only match at the start of the part, so "xid=1" is not
    // taken for "id".
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    start = end + 1;
  }
  return "<missing>";
}

TEST(StatisticsRequestPathTest, BuildsTheQuery) {
  // The cases cover each valid event, both sides of the valid range, a code containing '&' and
  // '=', a non-ASCII code, and an empty code with an empty hash.
  static const struct {
    const char* label;
    const char16_t* channel_code;
    int32_t event_type;
    const char16_t* hash;
    const char16_t* path;
  } kCases[] = {
      {"event 1", u"ZZ01000000", 1, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=ZZ01000000&eventType=1&id="
       u"ab12"},
      {"event 2", u"ZZ02000000", 2, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=ZZ02000000&eventType=2&id="
       u"ab12"},
      {"event 3", u"ZZ03000000", 3, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=ZZ03000000&eventType=3&id="
       u"ab12"},
      {"unknown event: empty type", u"ZZ01000000", 4, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=ZZ01000000&eventType=&id="
       u"ab12"},
      {"event 0: empty type", u"ZZ01000000", 0, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=ZZ01000000&eventType=&id="
       u"ab12"},
      {"a code cannot add a parameter", u"ZZ&id=forged", 1, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=ZZ%26id%3Dforged&eventType=1&"
       u"id=ab12"},
      {"non-ASCII code as UTF-8 bytes", u"한", 1, u"ab12",
       u"/client/stat.json?reqType=B&channelCode=%ED%95%9C&eventType=1&id="
       u"ab12"},
      {"empty code", u"", 2, u"",
       u"/client/stat.json?reqType=B&channelCode=&eventType=2&id="},
  };
  // The label names the failing case in the assertion message.
  for (const auto& c : kCases) {
    EXPECT_EQ(
        ToUtf8(StatisticsRequestPath(c.channel_code, c.event_type, c.hash)),
        ToUtf8(c.path))
        << c.label;
  }
}

// A loopback service and the real network: what reaches the server.
class UsageStatisticsLoopbackTest : public ::testing::Test {
 protected:
  UsageStatisticsLoopbackTest() {
    // A fresh folder from mkdtemp serves as CurlNetwork's cache. cache_folder_ stays empty if it
    // cannot be made, and the test asserts against that.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-stat-XXXXXX")
            .string();
    cache_folder_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
    ServerResponse ok;
    ok.body = "{}";
    // The server answers the statistics path with a "{}" body; the reply is read and discarded.
    server_.Serve("/client/stat.json", ok);
  }
  ~UsageStatisticsLoopbackTest() override {
    // The error_code overload of remove_all keeps teardown from throwing on a removal error.
    std::error_code ignored;
    if (!cache_folder_.empty()) {
      std::filesystem::remove_all(cache_folder_, ignored);
    }
  }

  std::string cache_folder_;
  LoopbackHttpServer server_;
  VirtualClock clock_;
  MemorySettingsStore store_;
  FakeUuidSource uuids_;
  SigninSettings settings_;
};

TEST_F(UsageStatisticsLoopbackTest, EventsReachTheServiceWithTheQuery) {
  ASSERT_TRUE(server_.ok());
  ASSERT_FALSE(cache_folder_.empty());
  // With a stored id, the expected hash can be computed here from kStoredId.
  StoreClientId(store_, kStoredId);
  CurlNetwork network(cache_folder_);
  ServiceContext service{network, clock_, server_.BaseUrl(), "", ""};
  UsageStatistics statistics(service, store_, uuids_, settings_);

  statistics.Report(u"ZZ01000000", UsageEvent::kIconInserted);
  statistics.Report(u"ZZ02000000", UsageEvent::kIconClosed);
  statistics.Report(u"ZZ03000000", UsageEvent::kPanelShown);
  // Drain returns only after all three workers have ended, so the server's request log is
  // complete.
  statistics.Drain();

  const std::string hash = ToUtf8(ClientIdDigest(kStoredId));
  // A SHA-256 digest written in hex has 64 characters.
  ASSERT_EQ(hash.size(), 64u);
  // A multiset is used because the workers run concurrently and their requests may arrive in any
  // order.
  std::multiset<std::string> targets;
  for (const ServerRequest& request : server_.Requests()) {
    targets.insert(request.target);
    EXPECT_EQ(request.method, "GET");
    // The headers come from SendServiceGet. The test pins its User-Agent and Content-Type, and
    // checks that no cookie and no body are sent.
    const std::string* agent = request.Header("User-Agent");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(*agent, "Mozilla/4.0 (compatible)");
    const std::string* type = request.Header("Content-Type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(*type, "text/html");
    EXPECT_EQ(request.Header("Cookie"), nullptr);
    EXPECT_TRUE(request.body.empty());
  }
  const std::multiset<std::string> expected = {
      "/client/stat.json?reqType=B&channelCode=ZZ01000000&eventType=1&id=" +
          hash,
      "/client/stat.json?reqType=B&channelCode=ZZ02000000&eventType=2&id=" +
          hash,
      "/client/stat.json?reqType=B&channelCode=ZZ03000000&eventType=3&id=" +
          hash,
  };
  EXPECT_EQ(targets, expected);
  // ClientHash afterwards returns the same kept value that the requests carried.
  EXPECT_EQ(ToUtf8(statistics.ClientHash()), hash);
}

TEST_F(UsageStatisticsLoopbackTest, FailingServiceLosesTheReportQuietly) {
  // Nothing listens on the port of a server that is gone.
  std::string dead_base;
  {
    LoopbackHttpServer gone;
    dead_base = gone.BaseUrl();
  }
  CurlNetwork network(cache_folder_);
  ServiceContext service{network, clock_, dead_base, "", ""};
  UsageStatistics statistics(service, store_, uuids_, settings_);
  statistics.Report(u"ZZ01000000", UsageEvent::kIconInserted);
  // The failed send must not escape the worker, so Drain returns. The report still counts as
  // started, because started() counts threads, not delivered reports.
  statistics.Drain();
  EXPECT_EQ(statistics.started(), 1u);
}

class UsageStatisticsTest : public ::testing::Test {
 protected:
  MemoryNetwork network_;
  VirtualClock clock_;
  // The host only prefixes the recorded URLs.
  ServiceContext service_{network_, clock_, "https://service.example.test", "",
                          ""};
  MemorySettingsStore store_;
  FakeUuidSource uuids_;
  SigninSettings settings_;

  std::vector<std::string> SentUrls() {
    std::vector<std::string> urls;
    for (const NetworkCall& call : network_.Calls()) {
      // Only send calls count; other kinds of recorded call are left out.
      if (call.kind == NetworkCall::Kind::kSend) {
        urls.push_back(call.request.url);
      }
    }
    return urls;
  }
};

TEST_F(UsageStatisticsTest, NothingIsSentWhileDisabled) {
  // With log_enable 0, Report returns before starting a thread, so neither the counter nor the
  // network sees anything.
  settings_.log_enable = 0;
  UsageStatistics statistics(service_, store_, uuids_, settings_);
  EXPECT_FALSE(statistics.enabled());
  statistics.Report(u"ZZ01000000", UsageEvent::kIconInserted);
  statistics.Report(u"ZZ01000000", UsageEvent::kIconClosed);
  statistics.Report(u"ZZ01000000", UsageEvent::kPanelShown);
  statistics.Drain();
  EXPECT_EQ(statistics.started(), 0u);
  EXPECT_TRUE(network_.Calls().empty());
}

TEST_F(UsageStatisticsTest, SettingReadAtEachReport) {
  // The site table's build may switch statistics off after construction.
  UsageStatistics statistics(service_, store_, uuids_, settings_);
  // The test expects this report to be sent with a default-constructed SigninSettings.
  statistics.Report(u"ZZ01000000", UsageEvent::kIconInserted);
  statistics.Drain();
  // settings_ is held by reference, so this change is seen at the next Report.
  settings_.log_enable = 0;
  statistics.Report(u"ZZ01000000", UsageEvent::kIconInserted);
  statistics.Drain();
  EXPECT_EQ(SentUrls().size(), 1u);
}

TEST_F(UsageStatisticsTest, MissingClientIdIsMadeStoredAndKept) {
  {
    // The product key exists but is empty, so the id made on first use is stored into it.
    RegKey key;
    ASSERT_EQ(store_.CreateKey(RegRoot::kCurrentUser, kHalvexKeyPath,
                               KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
  }
  std::string first_hash;
  {
    UsageStatistics statistics(service_, store_, uuids_, settings_);
    first_hash = ToUtf8(statistics.ClientHash());
    const std::u16string stored = StoredClientId(store_);
    // 36 characters, the same length as the UUID text of kStoredId.
    ASSERT_EQ(stored.size(), 36u) << ToUtf8(stored);
    EXPECT_EQ(ToUtf8(ClientIdDigest(stored)), first_hash);
  }
  // A later process of the same user reads the stored id: the same hash.
  UsageStatistics later(service_, store_, uuids_, settings_);
  EXPECT_EQ(ToUtf8(later.ClientHash()), first_hash);
  // Only one id was made across both objects, because the second object read the stored one.
  EXPECT_EQ(uuids_.made(), 1u);
}

TEST_F(UsageStatisticsTest, ConcurrentFirstReportsShareOneHash) {
  // No product key: a made id is not stored, so a second computation would
  // give a different hash. Workers starting together compute it once.
  UsageStatistics statistics(service_, store_, uuids_, settings_);
  // Sixteen reports are started back to back so that their workers are likely to reach ClientHash
  // together.
  constexpr int kReports = 16;
  for (int i = 0; i < kReports; ++i) {
    statistics.Report(u"ZZ01000000", UsageEvent::kPanelShown);
  }
  statistics.Drain();
  const std::vector<std::string> urls = SentUrls();
  ASSERT_EQ(urls.size(), static_cast<size_t>(kReports));
  std::set<std::string> ids;
  for (const std::string& url : urls) {
    // The query starts after '?', and the id parameter is taken from each sent URL.
    ids.insert(QueryParam(url.substr(url.find('?') + 1), "id"));
  }
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids.begin()->size(), 64u);
  // A single made id and a single distinct id show that the hash was computed once.
  EXPECT_EQ(uuids_.made(), 1u);
  // Without the key nothing is stored, which is why a second computation would give a different
  // hash.
  EXPECT_EQ(StoredClientId(store_), u"<no key>");
}

TEST_F(UsageStatisticsTest, RequestGoesToTheServiceHost) {
  StoreClientId(store_, kStoredId);
  UsageStatistics statistics(service_, store_, uuids_, settings_);
  statistics.Report(u"ZZ05000000", UsageEvent::kIconClosed);
  statistics.Drain();
  // The URL is the service host followed by the path StatisticsRequestPath builds.
  ASSERT_EQ(SentUrls().size(), 1u);
  EXPECT_EQ(SentUrls()[0],
            "https://service.example.test/client/stat.json?reqType=B&"
            "channelCode=ZZ05000000&eventType=2&id=" +
                ToUtf8(ClientIdDigest(kStoredId)));
}

}  // namespace
}  // namespace corvane
