/*
 * Checks MatchKyxAddress and MatchVeyAddress against tables of inputs and the exact groups each
 * input should yield, running every table under each engine in kEngines. Describe turns the actual
 * and the expected result into one line each, and the two lines are compared as text. The cases
 * cover the ending lists, which label the lazy repetition picks, ports, queries, line ends inside
 * the query, non-ASCII text, and the position of the leftmost match.
 */
#include "core/address/address_match.h"

#include <optional>
#include <string>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// Every case runs under both engines against a single expected value, so the tables also require
// the two engines to agree on every group, offset and miss. An engine added here is held to all
// cases.
constexpr AddressEngine kEngines[] = {AddressEngine::kStd,
                                      AddressEngine::kBoost};

// Readable form of a match, so a failing case shows which group differs.
std::string Describe(const std::optional<KyxAddressMatch>& m) {
  // A missing result prints as a fixed text, while a match always starts with "at ", so an
  // unexpected miss or hit stands out in the failure.
  if (!m) return "no match";
  // Groups print in pattern order as UTF-8. An unmatched group and a group that matched nothing
  // both print as "[]", because Cut returns an empty string for each.
  return "at " + std::to_string(m->position) + " 1[" + ToUtf8(m->address) +
         "] 2[" + ToUtf8(m->host_path) + "] 3[" + ToUtf8(m->host) + "] 4[" +
         ToUtf8(m->label) + "] 5[" + ToUtf8(m->domain) + "] 6[" +
         ToUtf8(m->ending) + "] 7[" + ToUtf8(m->query) + "]";
}

// Same form as the kyx version, with eight groups numbered as in kVeyAddressPattern, so a port
// case shows groups 6 and 7 side by side.
std::string Describe(const std::optional<VeyAddressMatch>& m) {
  // Both overloads print a miss the same way, but each test only compares results of one kind.
  if (!m) return "no match";
  // Position prints first. A case that leaves .position out expects 0, meaning a match at the very
  // start of the text.
  return "at " + std::to_string(m->position) + " 1[" +
         ToUtf8(m->host_port_path) + "] 2[" + ToUtf8(m->host_port) + "] 3[" +
         ToUtf8(m->label) + "] 4[" + ToUtf8(m->domain) + "] 5[" +
         ToUtf8(m->ending) + "] 6[" + ToUtf8(m->colon_port) + "] 7[" +
         ToUtf8(m->port) + "] 8[" + ToUtf8(m->query) + "]";
}

// The text is searched as given; lowering is tested in site_key_test.cc.
TEST(MatchKyxAddressTest, GroupsOfEachCase) {
  // The table is built once. Designated initializers leave every unnamed field at its default
  // (position 0, empty groups), so each entry lists only the non-empty groups.
  static const struct {
    // Searched unchanged, so upper-case endings or schemes must miss, while upper-case labels
    // still match. Label choice is lazy: in "a.b.c.example.com" the repeated label group grows one
    // label at a time until a domain and "/" fit, and it keeps its last pass, "c.".
    std::u16string text;
    std::optional<KyxAddressMatch> want;
  } kCases[] = {
      {u"http://www.example.com/",
       KyxAddressMatch{.address = u"http://www.example.com/",
                       .host_path = u"www.example.com/",
                       .host = u"www.example.com",
                       .label = u"www.",
                       .domain = u"example.com",
                       .ending = u"com"}},
      // The query is never part of group 1.
      {u"https://example.com/login?next=/home",
       KyxAddressMatch{.address = u"https://example.com/login",
                       .host_path = u"example.com/login",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?next=/home"}},
      // No slash after the host.
      {u"http://example.com", std::nullopt},
      {u"http://example.com#top", std::nullopt},
      {u"http://example.com?next=/home", std::nullopt},
      // A fragment without a query belongs to the path; the path stops at
      // the first "?" even inside a fragment.
      {u"http://example.com/#top",
       KyxAddressMatch{.address = u"http://example.com/#top",
                       .host_path = u"example.com/#top",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com"}},
      {u"http://example.com/a#frag?x=1",
       KyxAddressMatch{.address = u"http://example.com/a#frag",
                       .host_path = u"example.com/a#frag",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?x=1"}},
      // A port stops the match at the start; a later address in the query
      // is found by the search.
      {u"http://example.com:8080/login", std::nullopt},
      {u"http://example.com:8080/go?to=http://www.example.net/x",
       KyxAddressMatch{.position = 30,
                       .address = u"http://www.example.net/x",
                       .host_path = u"www.example.net/x",
                       .host = u"www.example.net",
                       .label = u"www.",
                       .domain = u"example.net",
                       .ending = u"net"}},
      // IP hosts and endings not in the list.
      {u"http://192.168.0.1/admin", std::nullopt},
      {u"https://example.de/", std::nullopt},
      {u"https://example.io/", std::nullopt},
      {u"https://example.ly/", std::nullopt},
      {u"https://example.community/join", std::nullopt},
      {u"https://localhost/", std::nullopt},
      // Endings are case-sensitive; the caller lowers first.
      {u"http://example.COM/", std::nullopt},
      {u"HTTP://example.com/", std::nullopt},
      {u"http://WWW.Example.com/Path",
       KyxAddressMatch{.address = u"http://WWW.Example.com/Path",
                       .host_path = u"WWW.Example.com/Path",
                       .host = u"WWW.Example.com",
                       .label = u"WWW.",
                       .domain = u"Example.com",
                       .ending = u"com"}},
      // Two-part endings come before "kr": three-label domains.
      {u"http://www.shop.co.kr/",
       KyxAddressMatch{.address = u"http://www.shop.co.kr/",
                       .host_path = u"www.shop.co.kr/",
                       .host = u"www.shop.co.kr",
                       .label = u"www.",
                       .domain = u"shop.co.kr",
                       .ending = u"co.kr"}},
      {u"https://www.example.go.kr/a",
       KyxAddressMatch{.address = u"https://www.example.go.kr/a",
                       .host_path = u"www.example.go.kr/a",
                       .host = u"www.example.go.kr",
                       .label = u"www.",
                       .domain = u"example.go.kr",
                       .ending = u"go.kr"}},
      {u"https://lms.example.ac.kr/",
       KyxAddressMatch{.address = u"https://lms.example.ac.kr/",
                       .host_path = u"lms.example.ac.kr/",
                       .host = u"lms.example.ac.kr",
                       .label = u"lms.",
                       .domain = u"example.ac.kr",
                       .ending = u"ac.kr"}},
      {u"http://example.ne.kr/",
       KyxAddressMatch{.address = u"http://example.ne.kr/",
                       .host_path = u"example.ne.kr/",
                       .host = u"example.ne.kr",
                       .domain = u"example.ne.kr",
                       .ending = u"ne.kr"}},
      {u"http://www.example.or.kr/",
       KyxAddressMatch{.address = u"http://www.example.or.kr/",
                       .host_path = u"www.example.or.kr/",
                       .host = u"www.example.or.kr",
                       .label = u"www.",
                       .domain = u"example.or.kr",
                       .ending = u"or.kr"}},
      // The shortest tail wins: "www.co.kr" is label "www" plus "co.kr".
      {u"http://www.co.kr/", KyxAddressMatch{.address = u"http://www.co.kr/",
                                             .host_path = u"www.co.kr/",
                                             .host = u"www.co.kr",
                                             .domain = u"www.co.kr",
                                             .ending = u"co.kr"}},
      // "com" fits after "x." but is not followed by "/": the next label
      // is tried, and "com.kr" ends in "kr".
      {u"http://x.com.kr/", KyxAddressMatch{.address = u"http://x.com.kr/",
                                            .host_path = u"x.com.kr/",
                                            .host = u"x.com.kr",
                                            .label = u"x.",
                                            .domain = u"com.kr",
                                            .ending = u"kr"}},
      // Lazy labels: group 4 is the last label before the domain.
      {u"https://a.b.c.example.com/p",
       KyxAddressMatch{.address = u"https://a.b.c.example.com/p",
                       .host_path = u"a.b.c.example.com/p",
                       .host = u"a.b.c.example.com",
                       .label = u"c.",
                       .domain = u"example.com",
                       .ending = u"com"}},
      {u"http://shop.example.info/x",
       KyxAddressMatch{.address = u"http://shop.example.info/x",
                       .host_path = u"shop.example.info/x",
                       .host = u"shop.example.info",
                       .label = u"shop.",
                       .domain = u"example.info",
                       .ending = u"info"}},
      {u"http://example.asia/",
       KyxAddressMatch{.address = u"http://example.asia/",
                       .host_path = u"example.asia/",
                       .host = u"example.asia",
                       .domain = u"example.asia",
                       .ending = u"asia"}},
      {u"http://example.cc/", KyxAddressMatch{.address = u"http://example.cc/",
                                              .host_path = u"example.cc/",
                                              .host = u"example.cc",
                                              .domain = u"example.cc",
                                              .ending = u"cc"}},
      {u"http://example.org/",
       KyxAddressMatch{.address = u"http://example.org/",
                       .host_path = u"example.org/",
                       .host = u"example.org",
                       .domain = u"example.org",
                       .ending = u"org"}},
      // Other schemes never match, but an http address after them does.
      {u"ftp://example.com/", std::nullopt},
      {u"file://example.com/x", std::nullopt},
      {u"ftp://x.example/?u=http://example.com/",
       KyxAddressMatch{.position = 19,
                       .address = u"http://example.com/",
                       .host_path = u"example.com/",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com"}},
      {u"", std::nullopt},
      {u"http://.com/", std::nullopt},
      // Leftmost match: the path of the first address runs to the "?" or
      // the end, over a second address.
      {u"http://a.example.com/x http://b.example.org/",
       KyxAddressMatch{
           .address = u"http://a.example.com/x http://b.example.org/",
           .host_path = u"a.example.com/x http://b.example.org/",
           .host = u"a.example.com",
           .label = u"a.",
           .domain = u"example.com",
           .ending = u"com"}},
      {u"http://bad.zz/ http://good.com/",
       KyxAddressMatch{.position = 15,
                       .address = u"http://good.com/",
                       .host_path = u"good.com/",
                       .host = u"good.com",
                       .domain = u"good.com",
                       .ending = u"com"}},
      {u"see http://example.com/ now",
       KyxAddressMatch{.position = 4,
                       .address = u"http://example.com/ now",
                       .host_path = u"example.com/ now",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com"}},
      // A label may hold any character but "." and "/", a "?" included.
      {u"http://example.com?a.com/",
       KyxAddressMatch{.address = u"http://example.com?a.com/",
                       .host_path = u"example.com?a.com/",
                       .host = u"example.com?a.com",
                       .label = u"example.",
                       .domain = u"com?a.com",
                       .ending = u"com"}},
      {u"http://user@example.com/",
       KyxAddressMatch{.address = u"http://user@example.com/",
                       .host_path = u"user@example.com/",
                       .host = u"user@example.com",
                       .domain = u"user@example.com",
                       .ending = u"com"}},
      // Korean host labels and path parts.
      {u"http://www.example.com/한글/페이지?q=값",
       KyxAddressMatch{.address = u"http://www.example.com/한글/페이지",
                       .host_path = u"www.example.com/한글/페이지",
                       .host = u"www.example.com",
                       .label = u"www.",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?q=값"}},
      {u"http://한국.kr/", KyxAddressMatch{.address = u"http://한국.kr/",
                                           .host_path = u"한국.kr/",
                                           .host = u"한국.kr",
                                           .domain = u"한국.kr",
                                           .ending = u"kr"}},
      {u"http://example.com/\U0001F600?q",
       KyxAddressMatch{.address = u"http://example.com/\U0001F600",
                       .host_path = u"example.com/\U0001F600",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?q"}},
      // "." in the query stops at ECMAScript's line ends only (LF, CR,
      // U+2028, U+2029); the path takes every character but "?".
      {u"http://example.com/a?b\nc",
       KyxAddressMatch{.address = u"http://example.com/a",
                       .host_path = u"example.com/a",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b"}},
      {u"http://example.com/a?b\rc",
       KyxAddressMatch{.address = u"http://example.com/a",
                       .host_path = u"example.com/a",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b"}},
      {u"http://example.com/a?b\u2028c",
       KyxAddressMatch{.address = u"http://example.com/a",
                       .host_path = u"example.com/a",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b"}},
      {u"http://example.com/a?b\u2029c",
       KyxAddressMatch{.address = u"http://example.com/a",
                       .host_path = u"example.com/a",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b"}},
      {u"http://example.com/a?b\fc\u0085d\te",
       KyxAddressMatch{.address = u"http://example.com/a",
                       .host_path = u"example.com/a",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b\fc\u0085d\te"}},
      {u"http://example.com/a\nb\fc?d",
       KyxAddressMatch{.address = u"http://example.com/a\nb\fc",
                       .host_path = u"example.com/a\nb\fc",
                       .host = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?d"}},
  };
  for (AddressEngine engine : kEngines) {
    for (const auto& c : kCases) {
      // Every failure in this iteration carries the engine name and the input as UTF-8, since one
      // input may fail under one engine only.
      SCOPED_TRACE(std::string(AddressEngineName(engine)) + " on " +
                   ToUtf8(c.text));
      EXPECT_EQ(Describe(MatchKyxAddress(c.text, engine)), Describe(c.want));
    }
  }
}

// Same structure for the vey pattern, which adds io and ly to the endings and an optional port
// between host and path. Here group 1 starts after the scheme.
TEST(MatchVeyAddressTest, GroupsOfEachCase) {
  static const struct {
    std::u16string text;
    std::optional<VeyAddressMatch> want;
  } kCases[] = {
      {u"http://www.example.com/p?q",
       VeyAddressMatch{.host_port_path = u"www.example.com/p",
                       .host_port = u"www.example.com",
                       .label = u"www.",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?q"}},
      // The port: groups 6 and 7, and part of groups 1 and 2.
      {u"https://www.example.com:8443/login?x=1",
       VeyAddressMatch{.host_port_path = u"www.example.com:8443/login",
                       .host_port = u"www.example.com:8443",
                       .label = u"www.",
                       .domain = u"example.com",
                       .ending = u"com",
                       .colon_port = u":8443",
                       .port = u"8443",
                       .query = u"?x=1"}},
      {u"https://example.com:/a",
       VeyAddressMatch{.host_port_path = u"example.com:/a",
                       .host_port = u"example.com:",
                       .domain = u"example.com",
                       .ending = u"com",
                       .colon_port = u":"}},
      // The port runs to the first "/", over a "?".
      {u"https://example.com:80?x/y",
       VeyAddressMatch{.host_port_path = u"example.com:80?x/y",
                       .host_port = u"example.com:80?x",
                       .domain = u"example.com",
                       .ending = u"com",
                       .colon_port = u":80?x",
                       .port = u"80?x"}},
      // With a port the match is at the start, unlike kyx_parlo's.
      {u"http://example.com:8080/go?to=http://www.example.net/x",
       VeyAddressMatch{.host_port_path = u"example.com:8080/go",
                       .host_port = u"example.com:8080",
                       .domain = u"example.com",
                       .ending = u"com",
                       .colon_port = u":8080",
                       .port = u"8080",
                       .query = u"?to=http://www.example.net/x"}},
      // The two further endings.
      {u"https://app.example.io/x",
       VeyAddressMatch{.host_port_path = u"app.example.io/x",
                       .host_port = u"app.example.io",
                       .label = u"app.",
                       .domain = u"example.io",
                       .ending = u"io"}},
      {u"https://bit.ly/3xyz", VeyAddressMatch{.host_port_path = u"bit.ly/3xyz",
                                               .host_port = u"bit.ly",
                                               .domain = u"bit.ly",
                                               .ending = u"ly"}},
      {u"https://www.example.co.kr/",
       VeyAddressMatch{.host_port_path = u"www.example.co.kr/",
                       .host_port = u"www.example.co.kr",
                       .label = u"www.",
                       .domain = u"example.co.kr",
                       .ending = u"co.kr"}},
      {u"https://a.b.c.example.com/p",
       VeyAddressMatch{.host_port_path = u"a.b.c.example.com/p",
                       .host_port = u"a.b.c.example.com",
                       .label = u"c.",
                       .domain = u"example.com",
                       .ending = u"com"}},
      {u"https://x.com.kr:99/",
       VeyAddressMatch{.host_port_path = u"x.com.kr:99/",
                       .host_port = u"x.com.kr:99",
                       .label = u"x.",
                       .domain = u"com.kr",
                       .ending = u"kr",
                       .colon_port = u":99",
                       .port = u"99"}},
      {u"https://www.example.com/웹툰/목록?정렬=인기순",
       VeyAddressMatch{.host_port_path = u"www.example.com/웹툰/목록",
                       .host_port = u"www.example.com",
                       .label = u"www.",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?정렬=인기순"}},
      {u"see https://example.org/ now",
       VeyAddressMatch{.position = 4,
                       .host_port_path = u"example.org/ now",
                       .host_port = u"example.org",
                       .domain = u"example.org",
                       .ending = u"org"}},
      {u"http://example.com", std::nullopt},
      {u"http://example.com:8080", std::nullopt},
      {u"http://192.168.0.1:8080/", std::nullopt},
      {u"https://example.de/", std::nullopt},
      {u"ftp://example.com/", std::nullopt},
      {u"", std::nullopt},
      {u"https://example.com/a?b\u2028c",
       VeyAddressMatch{.host_port_path = u"example.com/a",
                       .host_port = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b"}},
      {u"https://example.com/a?b\fc\u0085d",
       VeyAddressMatch{.host_port_path = u"example.com/a",
                       .host_port = u"example.com",
                       .domain = u"example.com",
                       .ending = u"com",
                       .query = u"?b\fc\u0085d"}},
  };
  for (AddressEngine engine : kEngines) {
    for (const auto& c : kCases) {
      // Labelled the same way as the kyx loop, so a failure names the engine and the input.
      SCOPED_TRACE(std::string(AddressEngineName(engine)) + " on " +
                   ToUtf8(c.text));
      // The optional's type selects the vey Describe, which prints all eight groups for both
      // sides.
      EXPECT_EQ(Describe(MatchVeyAddress(c.text, engine)), Describe(c.want));
    }
  }
}

}  // namespace
}  // namespace corvane
