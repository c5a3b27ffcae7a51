/*
 * Table-driven checks of the updater's pure decision rules: how a version reply is judged, when a
 * failed download is retried or moved to the fallback address, where the progress bar sits, how
 * many dots follow a status, which signed kind word names which bundle, how a Content-Length
 * header becomes an expected size, and which addresses count as usable. Each test feeds a fixed
 * table of inputs to one free function and compares every field of its result. None of the
 * functions needs set-up or shared state, so the tables can run in any order.
 */
#include "updater/keplo_rules.h"

#include <cstdint>

#include "gtest/gtest.h"
#include "platform/api/network.h"
#include "updater/update_requests.h"

namespace corvane {
namespace {

// Builds a reply from its parts, moving each string in, so each case in the table fits on one or
// two lines.
VersionReply Reply(std::string version, std::string data_url,
                   std::u16string name, bool forced, std::string info_url) {
  VersionReply r;
  r.server_version = std::move(version);
  r.download_url = std::move(data_url);
  r.bundle_name = std::move(name);
  r.forced_update = forced;
  r.info_url = std::move(info_url);
  return r;
}

// The table order follows the order of the checks. The version comparison comes first, so a stale
// offer stops as "already updated" even with good addresses. Then come the data address (empty,
// not lower-case http or https, a leading space) and the file name. A forced offer returns kForced
// before any document address is looked at. Only an unforced one goes on to need an http document
// address.
TEST(KeploRulesTest, VersionResultChecksInOrder) {
  static const struct {
    const char* installed;
    VersionReply reply;
    VersionDecision decision;
    const char* last_error;
  } kCases[] = {
      {"1.3.8.0",
       Reply("1.3.8.0", "http://a/b.zip", u"b.zip", false, "http://a/i"),
       VersionDecision::kStop, "already updated"},
      {"1.3.8.0",
       Reply("1.3.7.9", "http://a/b.zip", u"b.zip", false, "http://a/i"),
       VersionDecision::kStop, "already updated"},
      {"1.3.8.0", Reply("1.3.8.1", "", u"b.zip", false, "http://a/i"),
       VersionDecision::kStop, "data url is null"},
      {"1.3.8.0",
       Reply("1.4.0.0", "HTTP://a/b.zip", u"b.zip", false, "http://a/i"),
       VersionDecision::kStop, "data url is not http"},
      {"1.3.8.0", Reply("1.4.0.0", " http://a/b.zip", u"b.zip", true, ""),
       VersionDecision::kStop, "data url is not http"},
      {"1.3.8.0", Reply("1.4.0.0", "http://a/b.zip", u"", true, ""),
       VersionDecision::kStop, "data file name is null"},
      {"1.3.8.0", Reply("1.4.0.0", "http://a/b.zip", u"b.zip", true, ""),
       VersionDecision::kForced, ""},
      {"1.3.8.0", Reply("1.4.0.0", "https://a/b.zip", u"b.zip", false, ""),
       VersionDecision::kStop, "doc url is null"},
      {"1.3.8.0",
       Reply("1.4.0.0", "http://a/b.zip", u"b.zip", false, "ftp://a/i"),
       VersionDecision::kStop, "doc url is not http"},
      {"1.3.8.0",
       Reply("1.4.0.0", "http://a/b.zip", u"b.zip", false, "http://a/i"),
       VersionDecision::kFetchNotes, ""},
      // Versions that are not four plain numbers are refused and named.
      {"0.0.0.0", Reply("", "http://a/b.zip", u"b.zip", false, "http://a/i"),
       VersionDecision::kStop, "offered_version_malformed"},
      {"1.3.8",
       Reply("1.4.0.0", "http://a/b.zip", u"b.zip", false, "http://a/i"),
       VersionDecision::kStop, "installed_version_malformed"},
      // An older offer over a newer installation is no update.
      {"1.4.0.0",
       Reply("1.3.9.0", "http://a/b.zip", u"b.zip", true, "http://a/i"),
       VersionDecision::kStop, "already updated"},
  };
  // Each failure message names the offered version, which tells the cases apart in the output.
  for (const auto& c : kCases) {
    VersionOutcome out = DecideVersionResult(c.installed, c.reply);
    EXPECT_EQ(out.decision, c.decision) << c.reply.server_version;
    EXPECT_EQ(out.last_error, c.last_error) << c.reply.server_version;
  }
}

// The use_fallback flag is set only at the second failure, the point where the switch happens; the
// run tests show that the third and fourth tries both reach the fallback. The event is the prefix
// plus the failure count. After four failures there is no retry and the event is empty.
TEST(KeploRulesTest, FourDownloadsFallbackFromTheThird) {
  static const struct {
    int failures;
    bool fallback, retry;
    const char* event;
  } kCases[] = {
      {1, false, true, "_DTry_1"},
      {2, true, true, "_DTry_2"},
      {3, false, true, "_DTry_3"},
      {4, false, false, ""},
  };
  for (const auto& c : kCases) {
    RetryStep step = DecideRetry(c.failures, "_DTry_");
    EXPECT_EQ(step.use_fallback, c.fallback) << c.failures;
    EXPECT_EQ(step.retry, c.retry) << c.failures;
    EXPECT_EQ(step.last_event, c.event) << c.failures;
  }
}

// The bar's position is received * 45 / expected, truncated: 50/100 gives 22. It is not clamped,
// so 8000000/4000000 gives 90. UINT64_MAX/UINT64_MAX must still give 45, so the product may not
// overflow. An expected size of zero gives -1, meaning "leave the bar where it is".
TEST(KeploRulesTest, ProgressPositionWithoutOverflow) {
  static const struct {
    uint64_t received, expected;
    int64_t position;
  } kCases[] = {
      {0, 100, 0},
      {50, 100, 22},  // 22.5 truncated
      {100, 100, 45},
      {4096, 4000000, 0},
      {8000000, 4000000, 90},  // past the end without Content-Length
      {UINT64_MAX, UINT64_MAX, 45},
      {UINT64_MAX / 2, UINT64_MAX, 22},
      {uint64_t{1} << 62, uint64_t{1} << 63, 22},
      {10, 0, -1},  // no expected size: the position stays
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ProgressPosition(c.received, c.expected), c.position)
        << c.received << "/" << c.expected;
  }
}

// The count wraps every five: 5 gives no dots and 7 gives 7 % 5 = 2 dots.
TEST(KeploRulesTest, DotsAndBundleKinds) {
  EXPECT_EQ(DotsSuffix(0), "");
  EXPECT_EQ(DotsSuffix(1), ".");
  EXPECT_EQ(DotsSuffix(4), "....");
  EXPECT_EQ(DotsSuffix(5), "");
  EXPECT_EQ(DotsSuffix(7), "..");
  // The kind is the signed reply's word, never an address's ending.
  static const struct {
    const char* kind_text;
    // Matching is exact and case-sensitive: "Archive" is kOther, and so is an address ending in
    // .zip or .exe.
    BundleKind kind;
  } kKinds[] = {
      {"archive", BundleKind::kZip},
      {"program", BundleKind::kExe},
      {"Archive", BundleKind::kOther},
      {"http://a/b.zip", BundleKind::kOther},
      {"http://a/setup.exe", BundleKind::kOther},
      {"", BundleKind::kOther},
  };
  for (const auto& c : kKinds) {
    EXPECT_EQ(BundleKindOf(c.kind_text), c.kind) << c.kind_text;
  }
}

// An absent or empty header, or a number too big for 64 bits, gives kUnknownBundleSize. Leading
// digits are read up to the first non-digit, so "99abc" gives 99. The header is added under a
// lower-case name.
TEST(UpdateRequestsTest, ExpectedSizeFromContentLength) {
  static const struct {
    const char* field;  // nullptr: no field
    uint64_t expected;
  } kCases[] = {
      {"1234", 1234},
      {"0", 0},
      {nullptr, kUnknownBundleSize},
      {"", kUnknownBundleSize},
      {"12345678901234567890123", kUnknownBundleSize},   // too big a number
      {"123456789012345678901234", kUnknownBundleSize},  // 24 bytes
      {"99abc", 99},
  };
  for (const auto& c : kCases) {
    HttpReplyHead head;
    if (c.field) head.headers.push_back({"content-length", c.field});
    EXPECT_EQ(ExpectedBundleSize(head), c.expected)
        << (c.field ? c.field : "none");
  }
}

// A usable address needs an http or https scheme and a non-empty host; a port is allowed and so is
// a missing path. A space anywhere makes it unusable.
TEST(UpdateRequestsTest, UsableAddresses) {
  static const struct {
    const char* url;
    bool usable;
  } kCases[] = {
      {"http://update.corvane-demo.test/a.zip", true},
      {"https://h:8080/x", true},
      {"http://h", true},
      {"http://", false},
      {"http://:80/x", false},
      {"ftp://h/x", false},
      {"http://h/a b", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(IsUsableHttpUrl(c.url), c.usable) << c.url;
}

}  // namespace
}  // namespace corvane
