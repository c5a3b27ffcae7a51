/*
 * Tests the json_read readers: every typed reader on every kind of value, lookups through values
 * of the wrong type, parsing of bad and very deep text, and the once-per-kind log line.
 */
#include "browser/devtools/json_read.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvane {
namespace {

// A parse failure is recorded in the test, but the null value is still returned so the test can go
// on.
Json::Value Parse(const std::string& text) {
  std::optional<Json::Value> value = ParseJsonText(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json::Value());
}

// Every reader on every kind of value: none throws, and only the value of
// its own type (and range) reads.
TEST(JsonReadTest, ReadsOnlyValuesOfTheTypeAsked) {
  // Each optional field holds the expected result of one reader; an empty one means that reader
  // must refuse the value.
  struct Case {
    const char* json;
    std::optional<std::string> text;
    std::optional<bool> flag;
    std::optional<int32_t> int32;
    std::optional<int64_t> int64;
    std::optional<int32_t> truncated;
  };
  // 2147483648 and -2147483649 lie just outside int32, so only the int64 reader accepts them.
  // 18446744073709551615 fits neither signed type, and 1e300 fits no integer at all.
  const Case cases[] = {
      {R"("a")", "a", {}, {}, {}, {}},
      {"true", {}, true, {}, {}, {}},
      {"null", {}, {}, {}, {}, {}},
      {"{}", {}, {}, {}, {}, {}},
      {"[1]", {}, {}, {}, {}, {}},
      {"7", {}, {}, 7, 7, 7},
      {"7.0", {}, {}, 7, 7, 7},
      {"-7.9", {}, {}, {}, {}, -7},
      {"2147483648", {}, {}, {}, 2147483648LL, {}},
      {"-2147483649", {}, {}, {}, -2147483649LL, {}},
      {"18446744073709551615", {}, {}, {}, {}, {}},
      {"1e300", {}, {}, {}, {}, {}},
      {"-1e300", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json::Value value = Parse(c.json);
    EXPECT_EQ(JsonString(value), c.text);
    EXPECT_EQ(JsonBool(value), c.flag);
    EXPECT_EQ(JsonInt(value), c.int32);
    EXPECT_EQ(JsonInt64(value), c.int64);
    EXPECT_EQ(JsonIntTruncated(value), c.truncated);
    // JsonNumber is checked only for agreeing with isNumeric, not against a fixed expectation.
    EXPECT_EQ(JsonNumber(value).has_value(), value.isNumeric());
  }
}

TEST(JsonReadTest, FieldsAndItemsOfOtherTypesReadAsNull) {
  const Json::Value object = Parse(R"({"a": {"b": [1, "x"]}})");
  EXPECT_EQ(JsonString(JsonItem(JsonField(JsonField(object, "a"), "b"), 1)),
            "x");
  // For every kind that is not an object, a member reads as null and a second lookup on that null
  // also reads as null, so chained lookups need no checks in between.
  for (const char* json : {R"("text")", "[1, 2]", "3", "null", "true"}) {
    SCOPED_TRACE(json);
    const Json::Value value = Parse(json);
    EXPECT_TRUE(JsonField(value, "a").isNull());
    EXPECT_TRUE(JsonField(JsonField(value, "a"), "b").isNull());
  }
  // JsonItem gives null for an object, for an array that is too short and for a string.
  EXPECT_TRUE(JsonItem(object, 0).isNull());
  EXPECT_TRUE(JsonItem(Parse("[1]"), 1).isNull());
  EXPECT_TRUE(JsonItem(Parse(R"("ab")"), 0).isNull());
}

TEST(JsonReadTest, ParsesTextFromOutsideWithoutThrowing) {
  const std::optional<Json::Value> parsed = ParseJsonText(R"({"k":[1,"x"]})");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(JsonString(JsonItem(JsonField(*parsed, "k"), 1)), "x");
  EXPECT_FALSE(ParseJsonText("not json").has_value());
  EXPECT_FALSE(ParseJsonText("").has_value());
  // jsoncpp's reader throws beyond its nesting limit.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The deep array must come back as nullopt rather than as an exception escaping ParseJsonText.
  EXPECT_FALSE(ParseJsonText(deep).has_value());
}

TEST(JsonReadTest, ReportsEachKindOfMalformedInputOnce) {
  std::ostringstream log;
  // The kinds are unique to this test because the set is process-wide: a kind reported earlier by
  // another test would make the first call return false.
  EXPECT_TRUE(NoteMalformedOnce("json read test kind", log));
  EXPECT_FALSE(NoteMalformedOnce("json read test kind", log));
  EXPECT_TRUE(NoteMalformedOnce("json read test other kind", log));
  EXPECT_EQ(log.str(),
            "warning: ignored a malformed json read test kind (later ones are "
            "not reported)\nwarning: ignored a malformed json read test other "
            "kind (later ones are not reported)\n");
}

}  // namespace
}  // namespace corvane
