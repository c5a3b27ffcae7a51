/*
 * Drives FieldListCache over an in-memory network and a virtual clock. Each test sets reply bodies
 * for the addresses FieldListUrl builds, calls Get with chosen service-type bits, and counts
 * network calls to tell served lists from fetched ones. The fixture starts the clock at 1000 ms,
 * and a subclass starts it just before the 32-bit tick count wraps. Each test uses the fixture's
 * own cache rather than ProcessFieldListCache.
 */
#include "formfill/field_list_cache.h"

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "core/text/text_convert.h"
#include "formfill/catalogue_entry.h"
#include "formfill/channel_list.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/network/memory_network.h"

namespace corvane {
namespace {

constexpr char kHost[] = "http://service.example.test";
constexpr char16_t kSite[] = u"AA00000001";
constexpr char kJson[] =
    R"({"result":{"iconType":"4","fieldInfo":[{"fieldName":"name"}]}})";
constexpr int32_t kFresh = kServiceTypeJsonFields;  // bit 0 clear
constexpr int32_t kKept = kServiceTypeJsonFields | kServiceTypeKeepCached;

class FieldListCacheTest : public ::testing::Test {
 protected:
  // start_ms is the clock's first reading, so a list fetched before any Advance has load_time 1000
  // unless a subclass passes another start.
  explicit FieldListCacheTest(int64_t start_ms = 1000)
      : clock_(start_ms),
        service_{network_, clock_, kHost, "https://partner.example.test",
                 "https://update.example.test"} {}

  std::string Address(std::u16string_view site) const {
    return ToUtf8(FieldListUrl(service_, site));
  }
  // Sums both fetch routes, so a test can see whether a fetch happened without caring which route
  // the keep bit chose.
  size_t Fetches() const {
    return network_.CallCount(NetworkCall::Kind::kOpenStream) +
           network_.CallCount(NetworkCall::Kind::kDownloadToCache);
  }

  MemoryNetwork network_;
  VirtualClock clock_;
  ServiceContext service_;
  FieldListCache cache_;
};

TEST_F(FieldListCacheTest, FreshListIsServedForSixtySeconds) {
  network_.SetBody(Address(kSite), kJson);
  FieldListPtr first = cache_.Get(service_, kSite, kFresh);
  ASSERT_TRUE(first->records.has_value());
  EXPECT_EQ(first->icon_type, 4);
  EXPECT_EQ(first->load_time, 1000u);
  // The plain stream, not the download cache.
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 1u);
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kDownloadToCache), 0u);

  // At age 59999 the list is still below the 60000 ms lifetime, so the same object comes back and
  // nothing is fetched.
  clock_.Advance(59999);
  EXPECT_EQ(cache_.Get(service_, kSite, kFresh), first);
  EXPECT_EQ(Fetches(), 1u);

  // At 60000 ms the list is replaced; the old one stays valid for its user.
  network_.SetBody(Address(kSite), R"({"result":{"iconType":"3"}})");
  clock_.Advance(1);
  FieldListPtr second = cache_.Get(service_, kSite, kFresh);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->icon_type, 3);
  // The first list keeps its old icon type: the cache swaps which shared list it holds and never
  // changes a list in place.
  EXPECT_EQ(first->icon_type, 4);
  EXPECT_EQ(Fetches(), 2u);
  EXPECT_EQ(cache_.Peek(kSite), second);
  EXPECT_EQ(cache_.size(), 1u);
}

class FieldListCacheWrapTest : public FieldListCacheTest {
 protected:
  // The 32-bit tick count is 1000 ms before it wraps.
  FieldListCacheWrapTest() : FieldListCacheTest((int64_t{1} << 32) - 1000) {}
};

TEST_F(FieldListCacheWrapTest, AgeIsAnUnsignedDifferenceAcrossTheWrap) {
  network_.SetBody(Address(kSite), kJson);
  FieldListPtr first = cache_.Get(service_, kSite, kFresh);
  // The start of 2^32 - 1000 ms is the tick count 0xFFFFFFFF - 999.
  EXPECT_EQ(first->load_time, 0xFFFFFFFFu - 999);
  clock_.Advance(30000);  // tick count is now 29000
  // Age is 29000 - (2^32 - 1000) modulo 2^32 = 30000, below the lifetime, so the list is served.
  EXPECT_EQ(cache_.Get(service_, kSite, kFresh), first);
  clock_.Advance(30000);  // 60000 ms old
  // Age is now exactly 60000, which is not below the lifetime, so a second fetch replaces the
  // list.
  EXPECT_NE(cache_.Get(service_, kSite, kFresh), first);
  EXPECT_EQ(Fetches(), 2u);
}

TEST_F(FieldListCacheTest, KeepBitUsesTheDownloadCacheAndKeepsTheList) {
  network_.SetBody(Address(kSite), kJson);
  FieldListPtr first = cache_.Get(service_, kSite, kKept);
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kDownloadToCache), 1u);
  // Ten days in milliseconds. With the keep bit the age is never looked at.
  clock_.Advance(int64_t{10} * 24 * 3600 * 1000);
  EXPECT_EQ(cache_.Get(service_, kSite, kKept), first);
  EXPECT_EQ(Fetches(), 1u);
  // A request without the bit sees the same list as old and replaces it.
  EXPECT_NE(cache_.Get(service_, kSite, kFresh), first);
}

TEST_F(FieldListCacheTest, FailedFetchIsCachedAsAListWithoutRecords) {
  static const struct {
    const char* name;
    int32_t service_type;
    bool fetched_again_after_a_minute;
  } kCases[] = {
      {"bit 0 clear: fetched again after 60 s", kFresh, true},
      {"bit 0 set: never fetched again", kKept, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clear and ClearCalls give each case an empty cache and call log. The clock keeps running
    // across cases, but an empty cache has nothing to age.
    cache_.Clear();
    network_.ClearCalls();
    FieldListPtr list = cache_.Get(service_, kSite, c.service_type);
    // With no body set for the address the list has no records. The next Get returns the same
    // object, so the failure is cached like a good list.
    EXPECT_FALSE(list->records.has_value());
    EXPECT_EQ(cache_.Get(service_, kSite, c.service_type), list);
    const size_t fetches = Fetches();
    // Advancing by exactly the lifetime makes the age 60000. Only a request without the keep bit
    // treats that as expired.
    clock_.Advance(kFieldListLifetimeMs);
    cache_.Get(service_, kSite, c.service_type);
    EXPECT_EQ(Fetches() > fetches, c.fetched_again_after_a_minute);
  }
}

TEST_F(FieldListCacheTest, BrokenTransferKeepsNoPartialText) {
  CannedReply reply;
  // The bytes before the break would read as a complete list.
  reply.body = std::string(kJson) + "                ";
  reply.failure = NetError::kTransfer;
  // The transfer fails just after the complete JSON, delivered in 8-byte pieces. FetchText drops
  // the bytes already received, so the parse sees the empty text.
  reply.fail_after_bytes = std::string(kJson).size();
  reply.piece_size = 8;
  network_.SetReply(Address(kSite), reply);
  EXPECT_FALSE(cache_.Get(service_, kSite, kFresh)->records.has_value());
}

TEST_F(FieldListCacheTest, SiteCodeIsPercentEncodedInTheAddress) {
  static const struct {
    std::u16string site;
    std::string query_value;
  } kCases[] = {
      {u"AA00000001", "AA00000001"},
      {u"A&b=c d", "A%26b%3Dc%20d"},
      {u"x/../y#z", "x%2F..%2Fy%23z"},
      {u"é%", "%C3%A9%25"},
  };
  // Each of '&', '=', space, '/', '#' and '%' becomes '%' and the upper-case hex of its byte. '.'
  // is unreserved and stays, and é becomes its two UTF-8 bytes.
  for (const auto& c : kCases) {
    EXPECT_EQ(ToUtf8(FieldListUrl(service_, c.site)),
              std::string(kHost) +
                  "/data/site/field/list.json?e=y&siteCode=" + c.query_value);
  }
}

TEST_F(FieldListCacheTest, ChannelLineGivesTheOneFieldList) {
  network_.SetBody(
      std::string(kHost) + "/data/site/banner/qyr_channel.list",
      "ZZ00000001,http://a.example.test/,S1,C1\n"
      "ZZ13000000,http://b.example.test/,S2,C2,5,20px,10px,id,phone,tel\n");
  // The channel bit without the keep bit gives one plain-stream fetch of the whole channel list.
  // The matching line yields a list of one record.
  FieldListPtr list =
      cache_.Get(service_, u"ZZ13000000", kServiceTypeChannelLine);
  ASSERT_TRUE(list->records.has_value());
  ASSERT_EQ(list->records->size(), 1u);
  EXPECT_EQ(list->top_field, u"common_field");
  EXPECT_EQ((*list->records)[0].attr_value, u"phone");
  EXPECT_EQ(list->icon_type, 5);
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kOpenStream), 1u);

  // A code the channel list does not carry: defaults, no records.
  EXPECT_FALSE(cache_.Get(service_, u"ZZ99999999", kServiceTypeChannelLine)
                   ->records.has_value());
}

TEST_F(FieldListCacheTest, NeitherSourceBitFetchesNothing) {
  // Type 0 has neither source bit: LoadFieldList returns the defaults without a network call, and
  // Get still stores them as the site's entry.
  FieldListPtr list = cache_.Get(service_, kSite, 0);
  EXPECT_FALSE(list->records.has_value());
  EXPECT_EQ(network_.Calls().size(), 0u);
  EXPECT_EQ(cache_.size(), 1u);
}

// Tabs on several threads ask for the same sites at once: every caller gets
// a complete list, and all callers of one site share the first list stored.
TEST_F(FieldListCacheTest, ThreadsShareOneListPerSite) {
  // Every site answers with the one-record kJson, so any list without exactly one record counts as
  // incomplete.
  constexpr std::array<const char16_t*, 4> kSites = {
      u"AA00000001", u"AA00000002", u"AA00000003", u"AA00000004"};
  for (const char16_t* site : kSites) network_.SetBody(Address(site), kJson);
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::array<FieldListPtr, 4>> seen(kThreads);
  std::atomic<int> incomplete{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Threads t and t + 4 ask for the same site in every round while the others ask for
        // different ones, so stores to one site and to others overlap.
        const size_t i = (t + round) % kSites.size();
        // With the keep bit any stored list stays usable. Once a site's first list is stored,
        // every later call, including one that lost the race after fetching too, must get that
        // object.
        FieldListPtr list = cache_.Get(service_, kSites[i], kKept);
        if (!list || !list->records || list->records->size() != 1) {
          ++incomplete;
        }
        // Keeps the first list each thread saw per site. A different pointer later means a list
        // was replaced or a losing fetch was handed out.
        if (!seen[t][i]) seen[t][i] = list;
        if (seen[t][i] != list) ++incomplete;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(incomplete.load(), 0);
  for (size_t i = 0; i < kSites.size(); ++i) {
    // Matching every thread's first list against thread 0's and against Peek shows a single list
    // per site for the whole run.
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]);
    EXPECT_EQ(cache_.Peek(kSites[i]), seen[0][i]);
  }
}

TEST(ProcessFieldListCacheTest, OneCachePerProcess) {
  // Both calls reach the same function-local static, so they return the same address.
  EXPECT_EQ(&ProcessFieldListCache(), &ProcessFieldListCache());
}

}  // namespace
}  // namespace corvane
