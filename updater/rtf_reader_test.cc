/*
 * Checks ReadRtf through the plain text it yields for assorted documents, the code page picked by
 * a font's charset, the bold and italic runs, and input that is not RTF or is cut short.
 */
#include "updater/rtf_reader.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(RtfReaderTest, PlainTextOfDocuments) {
  static const struct {
    const char* rtf;
    std::u16string want;
  } kCases[] = {
      {R"({\rtf1\ansi Hello\par World})", u"Hello\nWorld"},
      {R"({\rtf1 a\line b\tab c})", u"a\nb\tc"},
      {R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;}Text})",
       u"Text"},
      {R"({\rtf1{\*\generator Writer 1.0;}{\info{\title T}}Body})", u"Body"},
      {R"({\rtf1 \\ \{ \}})", u"\\ { }"},
      {R"({\rtf1 caf\'e9})", u"café"},                           // default 1252
      {R"({\rtf1\ansi\ansicpg949 \'c7\'d1\'b1\'db})", u"한글"},  // CP949 bytes
      {R"({\rtf1\uc1 \u54620?\u44544?})", u"한글"},  // \uN with fallback
      {R"({\rtf1\uc2 \u-10179??\u-8704??})",
       u"\U0001F600"},                            // negative N, 2 fallbacks
      {R"({\rtf1\uc1 \u54620\'3f x})", u"한 x"},  // \'hh fallback skipped
      {"{\\rtf1 line\r\none}", u"lineone"},       // raw breaks ignored
  };
  for (const auto& c : kCases) {
    RtfDocument doc;
    ASSERT_TRUE(ReadRtf(c.rtf, &doc)) << c.rtf;
    EXPECT_EQ(doc.PlainText(), c.want) << c.rtf;
  }
}

TEST(RtfReaderTest, FontCharsetDecidesTheCodePageOfBytes) {
  RtfDocument doc;
  // Charset 129 of font 1 makes \'c7\'d1 read in the Korean code page, while font 0 with charset 0
  // keeps \'e9 as é.
  ASSERT_TRUE(ReadRtf(
      R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset0 Arial;}{\f1\fnil\fcharset129 Gulim;}})"
      R"(\f0 caf\'e9 \f1 \'c7\'d1})",
      &doc));
  EXPECT_EQ(doc.PlainText(), u"café 한");
}

TEST(RtfReaderTest, BoldAndItalicRuns) {
  RtfDocument doc;
  // The space between the closing brace and \i is a plain run of its own, and the first of the two
  // spaces after \i0 ends the control word, so the last run is " end".
  ASSERT_TRUE(ReadRtf(R"({\rtf1 plain {\b bold} \i it\i0  end})", &doc));
  const std::vector<RtfRun> want = {{u"plain ", false, false},
                                    {u"bold", true, false},
                                    {u" ", false, false},
                                    {u"it", false, true},
                                    {u" end", false, false}};
  EXPECT_EQ(doc.runs, want);
}

TEST(RtfReaderTest, NotRtfAndDamagedInput) {
  RtfDocument doc;
  EXPECT_FALSE(ReadRtf("plain text", &doc));
  EXPECT_FALSE(ReadRtf("", &doc));
  EXPECT_TRUE(ReadRtf(R"({\rtf1 open {group)", &doc));
  EXPECT_EQ(doc.PlainText(), u"open group");
  EXPECT_TRUE(ReadRtf(R"({\rtf1 a}} b)", &doc));
  EXPECT_TRUE(ReadRtf("{\\rtf1 \\'", &doc));
  EXPECT_TRUE(ReadRtf("{\\rtf1 \\u", &doc));
}

}  // namespace
}  // namespace corvane
