/*
 * Tests ParseFlatJsonArray, which reads a single JSON array of null, booleans, numbers and texts
 * into a vector of FlatJsonValue. Accepted inputs are rendered with Show and compared as text, and
 * a long list of malformed inputs must each be refused. A row-shaped array must read the same as
 * ParseJsonText reads it. FlatJsonValue::Integer must accept only integral values inside the
 * bounds it is given.
 */
#include "browser/devtools/flat_json.h"

#include <gtest/gtest.h>

#include <limits>

#include "browser/devtools/json_read.h"

namespace corvane {
namespace {

// A value written back as compact JSON-like text, to compare readings.
std::string Show(const std::vector<FlatJsonValue>& values) {
  // Values are joined by commas with no spaces, and numbers go through std::to_string, so they
  // always show six decimals: 3.5 shows as 3.500000.
  std::string out;
  for (const FlatJsonValue& value : values) {
    if (!out.empty()) out += ",";
    switch (value.kind) {
      case FlatJsonValue::Kind::kNull:
        out += "null";
        break;
      case FlatJsonValue::Kind::kBool:
        // A boolean is read from its number field, so any non-zero number shows as true.
        out += value.number != 0 ? "true" : "false";
        break;
      case FlatJsonValue::Kind::kNumber:
        out += std::to_string(value.number);
        break;
      case FlatJsonValue::Kind::kText:
        // The quotes keep an empty text visible: [""] shows as '' while [] shows as nothing at
        // all.
        out += "'" + value.text + "'";
        break;
    }
  }
  return out;
}

TEST(FlatJsonTest, ReadsArraysOfScalars) {
  const struct {
    const char* json;
    const char* shown;
  } kCases[] = {
      {"[]", ""},
      {" [ ] ", ""},
      {"[0]", "0.000000"},
      {"[1,-2,3.5,1e2,-0.25E-1]",
       "1.000000,-2.000000,3.500000,100.000000,-0.025000"},
      {"[null,true,false]", "null,true,false"},
      {R"(["a","",0,"b c"])", "'a','',0.000000,'b c'"},
      {"\t[\n\"x\" ,\r 1 ]\n", "'x',1.000000"},
      // Escapes, and UTF-8 passed through as it is.
      {R"(["\"\\\/\b\f\n\r\t"])", "'\"\\/\b\f\n\r\t'"},
      {R"(["\u0041\u00e9\uD55C"])", "'Aé한'"},
      {"[\"홍길동\"]", "'홍길동'"},
      // A surrogate pair is one character; a lone half is U+FFFD.
      {R"(["\ud83d\ude00"])", "'😀'"},
      {R"(["\ud83dx"])", "'\xEF\xBF\xBDx'"},
      {R"(["\ude00"])", "'\xEF\xBF\xBD'"},
      {R"(["\ud83d\u0041"])",
       "'\xEF\xBF\xBD"
       "A'"},
  };
  // SCOPED_TRACE puts the input into any failure message, since every case runs the same two
  // assertions.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.json);
    const auto values = ParseFlatJsonArray(c.json);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(Show(*values), c.shown);
  }
}

TEST(FlatJsonTest, RefusesAnythingButOneArrayOfScalars) {
  // Each entry must be refused. The list covers broken structure (stray commas, missing
  // separators, trailing text) and a top level that is not an array. It also covers nested arrays
  // or objects, number forms JSON forbids, numbers beyond a double such as 1e400, misspelled
  // words, unterminated texts, bad escapes, a raw newline inside a text and single quotes.
  const char* kCases[] = {
      "",           "[",        "]",         "[1,]",        "[,1]",
      "[1 2]",      "[1],",     "[1] x",     "1",           "\"a\"",
      "{}",         "[[]]",     "[{}]",      "[[1]]",       "[01]",
      "[-]",        "[1.]",     "[.5]",      "[1e]",        "[+1]",
      "[1e400]",    "[-1e400]", "[NaN]",     "[Infinity]",  "[nul]",
      "[truex]",    "[\"a]",    "[\"\\x\"]", "[\"\\u12\"]", "[\"\\u12G4\"]",
      "[\"a\nb\"]", "[\"\\",    "['a']",
  };
  for (const char* json : kCases) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(ParseFlatJsonArray(json).has_value());
  }
  // A NUL inside a text is a control character too.
  EXPECT_FALSE(ParseFlatJsonArray(std::string("[\"a\0b\"]", 7)).has_value());
}

TEST(FlatJsonTest, ReadsWhatJsonStringifyWrites) {
  // The shape of a page's rows as the page script writes them, read the
  // same as by the general reader.
  const std::string json =
      R"([5,2,"DIV","INPUT",2,null,"text",1,0,0,"main",0,0,1,1,1,"q","c d",)"
      R"("q\"\\\u0007",0])";
  const auto flat = ParseFlatJsonArray(json);
  const std::optional<Json::Value> tree = ParseJsonText(json);
  ASSERT_TRUE(flat.has_value());
  ASSERT_TRUE(tree.has_value());
  // The sizes are checked first so that the loop below reads both results at the same indexes.
  ASSERT_EQ(flat->size(), tree->size());
  for (Json::ArrayIndex i = 0; i < tree->size(); ++i) {
    SCOPED_TRACE(i);
    const Json::Value& expected = (*tree)[i];
    const FlatJsonValue& value = (*flat)[i];
    // Texts compare by content and null by is_null; every other value is compared through its
    // number against jsoncpp's asDouble.
    if (expected.isString()) {
      EXPECT_EQ(value.text, expected.asString());
    } else if (expected.isNull()) {
      EXPECT_TRUE(value.is_null());
    } else {
      EXPECT_EQ(value.number, expected.asDouble());
    }
  }
}

TEST(FlatJsonTest, IntegersWithinRangeOnly) {
  const auto values =
      ParseFlatJsonArray("[7, 7.0, 7.5, -3, 2147483648, 1e19, \"7\", null]");
  ASSERT_TRUE(values.has_value());
  // kMax is the int32 maximum, so the bounds -kMax..kMax are symmetric around zero.
  const long long kMax = std::numeric_limits<int32_t>::max();
  // 7.0 counts as integral and reads as 7. 7.5, 2147483648 (one past kMax), 1e19, the text "7" and
  // null all read as nullopt.
  const std::optional<long long> expected[] = {7,  7,  std::nullopt, -3,
                                               {}, {}, {},           {}};
  for (size_t i = 0; i < values->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*values)[i].Integer(-kMax, kMax), expected[i]);
  }
  // A value outside the given bounds gives nullopt even when it is integral: 7 is above 6, and -3
  // is below 0.
  EXPECT_EQ((*values)[0].Integer(0, 6), std::nullopt);
  EXPECT_EQ((*values)[3].Integer(0, 10), std::nullopt);
}

}  // namespace
}  // namespace corvane
