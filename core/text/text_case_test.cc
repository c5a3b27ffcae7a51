/*
 * Checks that ASCII lowering leaves Ä and Ü alone, and that Unicode lowering handles Latin, Greek,
 * Cyrillic, caseless Hangul, a code point outside the BMP and the empty text.
 */
#include "core/text/text_case.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(TextCaseTest, AsciiLowerLeavesOtherLettersAlone) {
  EXPECT_EQ(AsciiLower(u"HTTP://WWW.ÄBC.COM/Ü"), u"http://www.Äbc.com/Ü");
}

TEST(TextCaseTest, UnicodeLowerLowersEveryLetter) {
  static const struct {
    std::u16string in, want;
  } kCases[] = {
      {u"ABC", u"abc"},
      {u"ÄÖÜ", u"äöü"},
      {u"ΣΑΣ", u"σασ"},
      {u"Привет", u"привет"},
      {u"한글", u"한글"},
      {u"\U00010400", u"\U00010428"},  // Deseret, outside the BMP
      {u"", u""},
  };
  for (const auto& c : kCases) EXPECT_EQ(UnicodeLower(c.in), c.want);
  EXPECT_TRUE(EqualsIgnoreCase(u"Software\\CORVANE", u"software\\corvane"));
}

}  // namespace
}  // namespace corvane
