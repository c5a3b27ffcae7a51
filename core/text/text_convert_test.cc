/*
 * Checks the ring conversions and the UTF-8 decoders: valid text and input cut at a zero, one
 * U+FFFD per maximal subpart of ill-formed bytes, refusal by the strict decoder, WideToAnsi round
 * trips and lone surrogates, and the reuse and separation of ring slots.
 */
#include "core/text/text_convert.h"

#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(TextConvertTest, Utf8ToWideCases) {
  static const struct {
    std::string in;
    std::u16string want;
  } kCases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99", u"홍길동"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xEF\xBF\xBD", u"\uFFFD"},
      {std::string("ab\0cd", 5), u"ab"},  // ends at the first zero byte
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8ToWide(c.in), c.want) << c.in;
  }
}

// Each invalid sequence becomes one U+FFFD per maximal subpart and the text
// around it is kept.
TEST(TextConvertTest, Utf8ToWideReplacesEachInvalidSequence) {
  static const struct {
    const char* what;
    std::string in;
    std::u16string want;
  } kCases[] = {
      {"bytes that begin nothing",
       "a\xFF\xFE"
       "b",
       u"a\uFFFD\uFFFDb"},
      {"stray continuation",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"two stray continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
      {"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong C1", "\xC1\xBFx", u"\uFFFD\uFFFDx"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four-byte", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"encoded high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded low surrogate", "\xED\xBF\xBFz", u"\uFFFD\uFFFD\uFFFDz"},
      {"past U+10FFFF after F4", "\xF4\x90\x80\x80",
       u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F5 lead", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "ok\xE2\x82", u"ok\uFFFD"},
      {"truncated four-byte at the end", "\xF0\x9F\x98", u"\uFFFD"},
      {"truncated before ASCII",
       "\xE2\x82"
       "A",
       u"\uFFFDA"},
      {"truncated before a valid sequence", "\xE2\xED\x99\x8D", u"\uFFFD홍"},
      {"lead byte alone before a lead", "\xC3\xC3\xA9", u"\uFFFD\xE9"},
      // A comment in a legacy Korean encoding (EUC-KR "한글"): its middle
      // bytes happen to form a valid two-byte sequence.
      {"legacy encoding", "# \xC7\xD1\xB1\xDB\nx", u"# \uFFFD\u0471\uFFFD\nx"},
  };
  // In the lead-before-lead case, C3 is followed by another C3, so one U+FFFD comes out, and C3 A9
  // then gives (0x03 << 6) | 0x29 = U+00E9. In the legacy case, C7 is cut short by D1, D1 B1 gives
  // U+0471, and DB is cut short by the newline.
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8ToWide(c.in), c.want) << c.what;
    // Starting from a non-empty output shows that DecodeUtf8Replacing clears it first.
    std::u16string out = u"stale";
    DecodeUtf8Replacing(c.in, &out);
    EXPECT_EQ(out, c.want) << c.what;
  }
}

// The strict decoding (crypto, registry scripts) still refuses the text.
TEST(TextConvertTest, DecodeUtf8RefusesInvalidText) {
  static const std::string kInvalid[] = {
      "\xFF\xFE",     "\xC0\xAF",         "\xE2\x82",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80",
  };
  for (const std::string& in : kInvalid) {
    std::u16string out = u"stale";
    EXPECT_FALSE(DecodeUtf8(in, &out)) << in;
    EXPECT_EQ(out, u"");
  }
}

TEST(TextConvertTest, WideToAnsiRoundTripsAndRejectsLoneSurrogates) {
  // The expected bytes are UTF-8, so this holds only when the system code page resolves to UTF-8.
  EXPECT_EQ(WideToAnsi(u"주소 12-3"), "\xEC\xA3\xBC\xEC\x86\x8C 12-3");
  EXPECT_EQ(AnsiToWide(WideToAnsi(u"가나다")), u"가나다");
  // A lone high surrogate makes the strict encoder fail, which gives the empty text.
  EXPECT_EQ(WideToAnsi(std::u16string(1, u'\xD800')), "");
  EXPECT_EQ(WideToAnsi(u""), "");
}

// Slot positions are relative: earlier tests on this thread may have moved the ring, but 1 + 31
// calls leave the first slot untouched, and the 33rd lands on it.
TEST(TextConvertTest, ThirtyThirdCallReusesTheFirstSlot) {
  const std::u16string& first = Utf8ToWide("first");
  const std::u16string* slot = &first;
  for (int i = 1; i < kConversionRingSize; ++i) {
    const std::u16string& r = Utf8ToWide("other");
    EXPECT_NE(&r, slot);
  }
  EXPECT_EQ(*slot, u"first");
  const std::u16string& thirty_third = Utf8ToWide("again");
  EXPECT_EQ(&thirty_third, slot);
  EXPECT_EQ(*slot, u"again");
}

// Different kinds draw from different rings, so the AnsiToWide call leaves Utf8ToWide's result
// intact.
TEST(TextConvertTest, RingsAreSeparatePerKind) {
  const std::u16string& a = Utf8ToWide("utf8");
  const std::u16string& b = AnsiToWide("ansi");
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a, u"utf8");
  EXPECT_EQ(b, u"ansi");
}

}  // namespace
}  // namespace corvane
