/*
 * Checks the language choice for names that differ in case, spacing and length, and that a lookup
 * of a missing key inserts an empty text.
 */
#include "updater/text_table.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(TextTableTest, KoreanLayoutPicksKoreanTexts) {
  static const struct {
    const char* language;
    int base;
  } kCases[] = {
      {"Korean", kKoreanTextBase},   {"KOREAN", kKoreanTextBase},
      {"korean", kKoreanTextBase},   {"English", kEnglishTextBase},
      {"Korean ", kEnglishTextBase}, {"", kEnglishTextBase},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ChooseTextBase(c.language), c.base) << c.language;
}

TEST(TextTableTest, LookupsAndMissingKeys) {
  TextTable table;
  EXPECT_EQ(table[kKoreanTextBase + 1], u"파를로 업데이트");
  // The English sub label at key 19 is a single space.
  EXPECT_EQ(table[kEnglishTextBase + 19], u" ");
  EXPECT_EQ(table[kKoreanTextBase + 1002],
            u"업데이트를 완료하지 못했습니다.\n\n웹브라우저를 종료 후 [다시 "
            u"시도] 버튼을 눌러 주세요.");
  // No pair has key 7.
  EXPECT_FALSE(table.Contains(7));
  EXPECT_EQ(table[7], u"");
  EXPECT_TRUE(table.Contains(7));  // a lookup inserts the empty text
}

}  // namespace
}  // namespace corvane
