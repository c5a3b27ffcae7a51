/*
 * Checks ContainedKeyMatcher against a plain find-based reference. Named cases fix the rule,
 * random small-alphabet rounds compare both searches, and a rebuild test confirms that Build
 * replaces earlier keys and that no keys leaves the matcher empty.
 */
#include "formfill/contained_key_matcher.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// The literal rule: the first key in list order that occurs in the text.
std::optional<size_t> LiteralFirstMatch(const std::vector<std::u16string>& keys,
                                        std::u16string_view text) {
  // Tries keys in list order and returns the first found anywhere, so an earlier key beats an
  // earlier position in the text; find of an empty key succeeds at 0, even in an empty text.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (text.find(keys[i]) != std::u16string_view::npos) return i;
  }
  return std::nullopt;
}

TEST(ContainedKeyMatcherTest, FirstKeyInListOrder) {
  static const struct {
    const char* name;
    std::vector<std::u16string> keys;
    std::u16string text;
    std::optional<size_t> want;
  } kCases[] = {
      {"no keys", {}, u"abc", std::nullopt},
      {"none occurs", {u"xyz", u"abd"}, u"abcabc", std::nullopt},
      {"the earlier key wins over the earlier position",
       {u"late", u"early"},
       u"early...late",
       0},
      {"a key inside another",
       {u"example.com/signup", u"signup"},
       u"www.example.com/signup",
       0},
      {"the shorter inner key listed first",
       {u"signup", u"example.com/signup"},
       u"www.example.com/signup",
       0},
      {"found only through a suffix link", {u"abcd", u"bce"}, u"abce", 1},
      {"suffix chain gives the lower index", {u"xbc", u"c", u"abc"}, u"abc", 1},
      {"the empty key occurs everywhere", {u"abc", u""}, u"zzz", 1},
      {"the empty key in the empty text", {u""}, u"", 0},
      {"duplicates", {u"b", u"a", u"a"}, u"a", 1},
      {"case-sensitive", {u"Signup"}, u"signup", std::nullopt},
      {"key longer than the text", {u"abcdef"}, u"abc", std::nullopt},
      {"wide characters", {u"가나", u"나다"}, u"가나다", 0},
      {"overlapping restarts", {u"aab"}, u"aaab", 0},
  };
  for (const auto& c : kCases) {
    ContainedKeyMatcher matcher;
    matcher.Build(c.keys);
    EXPECT_EQ(matcher.FirstMatch(c.text), c.want) << c.name;
    // The reference is checked against the same expectations, so the table also vouches for it
    // before the random test relies on it.
    EXPECT_EQ(LiteralFirstMatch(c.keys, c.text), c.want) << c.name;
  }
}

TEST(ContainedKeyMatcherTest, AgreesWithTheLiteralSearchOnRandomKeys) {
  // Small alphabets give many partial matches and suffix links.
  std::mt19937 random(20261216);
  auto text_of = [&](size_t max_length, char16_t alphabet) {
    // Lengths run from 0 to max_length, so empty keys and empty texts both occur.
    std::u16string text(random() % (max_length + 1), u'a');
    for (char16_t& c : text)
      c = static_cast<char16_t>(u'a' + random() % alphabet);
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    // Alphabets of 2 to 5 letters cycle with the round; with up to 12 keys of at most 6 letters,
    // duplicates and keys inside other keys are common.
    const char16_t alphabet = static_cast<char16_t>(2 + round % 4);
    std::vector<std::u16string> keys(1 + random() % 12);
    for (auto& key : keys) key = text_of(6, alphabet);
    ContainedKeyMatcher matcher;
    matcher.Build(keys);
    for (int probe = 0; probe < 20; ++probe) {
      const std::u16string text = text_of(30, alphabet);
      // ASSERT ends the test at the first disagreement, reporting the round and text under the
      // fixed seed so it can be reproduced.
      ASSERT_EQ(matcher.FirstMatch(text), LiteralFirstMatch(keys, text))
          << "round " << round << " text " << ToUtf8(text);
    }
  }
}

TEST(ContainedKeyMatcherTest, RebuildReplacesTheKeys) {
  ContainedKeyMatcher matcher;
  matcher.Build({u"old"});
  matcher.Build({u"new"});
  EXPECT_EQ(matcher.FirstMatch(u"old"), std::nullopt);
  EXPECT_EQ(matcher.FirstMatch(u"a new one"), 0u);
  // Build with no keys clears both arrays and returns early, leaving empty() true and every search
  // empty.
  matcher.Build({});
  EXPECT_TRUE(matcher.empty());
  EXPECT_EQ(matcher.FirstMatch(u"new"), std::nullopt);
}

}  // namespace
}  // namespace corvane
