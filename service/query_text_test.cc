/*
 * Checks decoding, pair splitting, and the encode-then-decode round trip of the query helpers
 * against fixed inputs.
 */
#include "service/query_text.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(QueryTextTest, DecodesEscapesAndKeepsPlus) {
  static const struct {
    const char* in;
    std::optional<std::string> out;
  } kCases[] = {
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"%ea%b0%80", "\xea\xb0\x80"},
      {"1+1", "1+1"},
      {"%2B%26%3D", "+&="},
      {"bad%2", std::nullopt},
      {"bad%zz", std::nullopt},
      {"%", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
  }
}

TEST(QueryTextTest, SplitsPairsInOrder) {
  // The empty part between "&&" is skipped, which leaves four pairs. %26 decodes to "&" only after
  // splitting, so it stays inside the value.
  auto pairs = ParseQuery("siteCode=ZR&&uuid=&flag&lasterror=13__1_a%26b");
  ASSERT_TRUE(pairs.has_value());
  ASSERT_EQ(pairs->size(), 4u);
  EXPECT_EQ(QueryValue(*pairs, "siteCode"), "ZR");
  EXPECT_EQ(QueryValue(*pairs, "uuid"), "");
  EXPECT_EQ(QueryValue(*pairs, "flag"), "");
  EXPECT_EQ(QueryValue(*pairs, "lasterror"), "13__1_a&b");
  EXPECT_EQ(QueryValue(*pairs, "missing"), std::nullopt);
  // One bad escape rejects the whole query.
  EXPECT_FALSE(ParseQuery("a=%4").has_value());
}

TEST(QueryTextTest, EncodeRoundTrips) {
  const std::string text = "1.3.9 베타/b&c=d";
  std::string encoded = PercentEncode(text);
  // The Korean bytes, the space and the separator characters must all come out as escapes.
  EXPECT_EQ(encoded.find_first_of(" /&="), std::string::npos);
  EXPECT_EQ(PercentDecode(encoded), text);
}

}  // namespace
}  // namespace corvane
