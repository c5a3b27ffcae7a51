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
      {std::string("ab\0cd", 5), u"ab"},  // ends at the first zero byte
      {"\xFF\xFE", u""},                  // not UTF-8
      {"\xC0\xAF", u""},                  // overlong form
      {"\xE2\x82", u""},                  // cut sequence
      {"\xED\xA0\x80", u""},              // encoded surrogate
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf8ToWide(c.in), c.want) << c.in;
  }
}

TEST(TextConvertTest, WideToAnsiRoundTripsAndRejectsLoneSurrogates) {
  EXPECT_EQ(WideToAnsi(u"주소 12-3"), "\xEC\xA3\xBC\xEC\x86\x8C 12-3");
  EXPECT_EQ(AnsiToWide(WideToAnsi(u"가나다")), u"가나다");
  EXPECT_EQ(WideToAnsi(std::u16string(1, u'\xD800')), "");
  EXPECT_EQ(WideToAnsi(u""), "");
}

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

TEST(TextConvertTest, RingsAreSeparatePerKind) {
  const std::u16string& a = Utf8ToWide("utf8");
  const std::u16string& b = AnsiToWide("ansi");
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a, u"utf8");
  EXPECT_EQ(b, u"ansi");
}

}  // namespace
}  // namespace corvane
