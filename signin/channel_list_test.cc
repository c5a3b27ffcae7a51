/*
 * Checks the channel list reader: how text splits into lines and comma fields, how numbers are
 * read, how a site line fills a SiteEntry with its defaults, how CONFIG lines change
 * SigninSettings, and how ReadChannelList walks a whole byte text. Splitting runs first, and every
 * parser below takes the field vector it returns. An empty field therefore never reaches a parser;
 * the later fields shift left into its place instead.
 */
#include "signin/channel_list.h"

#include <string>
#include <vector>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// Converts each UTF-16 part to UTF-8 so a failing EXPECT_EQ prints readable strings.
std::vector<std::string> Utf8All(const std::vector<std::u16string_view>& v) {
  std::vector<std::string> out;
  for (std::u16string_view part : v) out.push_back(ToUtf8(part));
  return out;
}

TEST(ChannelListSplitTest, RunsOfSeparatorsAreOneAndNoPartIsEmpty) {
  // Any run of \r and \n ends one line, so the doubled "\r\n\r\n" and the trailing "\r\r" yield no
  // empty lines.
  EXPECT_EQ(Utf8All(SplitChannelLines(u"\r\na\r\n\r\nb\nc\r\r")),
            (std::vector<std::string>{"a", "b", "c"}));
  // Leading, doubled and trailing commas vanish the same way.
  EXPECT_EQ(Utf8All(SplitChannelFields(u",,a,,,b,c,")),
            (std::vector<std::string>{"a", "b", "c"}));
  // Text made only of separators gives no lines at all.
  EXPECT_TRUE(SplitChannelLines(u"\r\n\n").empty());
}

// Leading blanks are skipped and reading stops at the first non-digit; text without digits gives
// 0. Values beyond the int32 range saturate: 99999999999 reads as 2147483647, and its negative as
// the int32 minimum.
TEST(ChannelListDecimalTest, ReadsAsTheCLibraryDoes) {
  static const struct {
    std::u16string_view text;
    int32_t value;
  } kCases[] = {
      {u"4", 4},
      {u"  12x", 12},
      {u"-7", -7},
      {u"+3", 3},
      {u"abc", 0},
      {u"", 0},
      {u"1048576", 0x100000},
      {u"99999999999", 2147483647},
      {u"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ChannelDecimal(c.text), c.value) << ToUtf8(c.text);
  }
}

// Site lines field by field.
TEST(ChannelListSiteLineTest, FieldsTakeTheirPlacesAndDefaults) {
  // One expected SiteEntry; a null id_name means the entry must have no field pair, and pw_name is
  // then unchecked.
  struct Expect {
    const char16_t* code;
    const char16_t* key;
    const char16_t* ctg;
    uint32_t flags;
    int32_t x, y;
    const char16_t* anchor;
    const char16_t* id_name;  // null: no pair
    const char16_t* pw_name;
    const char16_t* submit_attr;
    const char16_t* submit_value;
  };
  static const struct {
    std::u16string_view line;
    Expect expect;
  } kCases[] = {
      // Code and key only: category "1", nothing else read.
      {u"ZZ50000000,Shop.Fictional-Mall.com",
       {u"ZZ50000000", u"shop.fictional-mall.com", u"1", 4, 65535, 65535, u"",
        nullptr, nullptr, u"", u""}},
      // The empty third field is skipped: 4 becomes the category.
      {u"ZZ50000000,fictional-mall.com,,4",
       {u"ZZ50000000", u"fictional-mall.com", u"4", 4, 65535, 65535, u"",
        nullptr, nullptr, u"", u""}},
      {u"ZZ50000000,fictional-mall.com,9,513,10,20",
       {u"ZZ50000000", u"fictional-mall.com", u"9", 513, 10, 20, u"", nullptr,
        nullptr, u"", u""}},
      // Without an anchor bit the seventh field is the id name.
      {u"ZZ50000000,fictional-mall.com,9,4,10,20,MemberId,MemberPw,id,btnGo",
       {u"ZZ50000000", u"fictional-mall.com", u"9", 4, 10, 20, u"", u"memberid",
        u"memberpw", u"id", u"btnGo"}},
      // With 0x20 or 0x40 it is the anchor, kept as written.
      {u"ZZ50000000,fictional-mall.com,9,33,10,20,LoginBox,uid,upw",
       {u"ZZ50000000", u"fictional-mall.com", u"9", 33, 10, 20, u"LoginBox",
        u"uid", u"upw", u"", u""}},
      {u"ZZ50000000,fictional-mall.com,9,64,1,2,box,uid",
       {u"ZZ50000000", u"fictional-mall.com", u"9", 64, 1, 2, u"box", u"uid",
        u"", u"", u""}},
      // Unparsable numbers read as 0; the line still counts.
      {u"ZZ50000000,fictional-mall.com,9,x,y,z",
       {u"ZZ50000000", u"fictional-mall.com", u"9", 0, 0, 0, u"", nullptr,
        nullptr, u"", u""}},
      // The all.display row.
      {u"ZZ00000000,ALL.display,0,1048576",
       {u"ZZ00000000", u"all.display", u"0", 0x100000, 65535, 65535, u"",
        nullptr, nullptr, u"", u""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.line));
    // ParseSiteLine receives fields already split, so empty fields are gone before positions are
    // counted.
    std::optional<SiteEntry> entry = ParseSiteLine(SplitChannelFields(c.line));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->channel_code, c.expect.code);
    EXPECT_EQ(entry->url_key, c.expect.key);
    EXPECT_EQ(entry->ctg_code, c.expect.ctg);
    EXPECT_EQ(entry->flags, c.expect.flags);
    EXPECT_EQ(entry->panel_offset_x, c.expect.x);
    EXPECT_EQ(entry->panel_offset_y, c.expect.y);
    EXPECT_EQ(entry->anchor_id, c.expect.anchor);
    if (c.expect.id_name == nullptr) {
      EXPECT_TRUE(entry->field_pairs.empty());
    } else {
      ASSERT_EQ(entry->field_pairs.size(), 1u);
      EXPECT_EQ(entry->field_pairs[0].id_name, c.expect.id_name);
      EXPECT_EQ(entry->field_pairs[0].pw_name, c.expect.pw_name);
      // A pair taken from a site line never has an area.
      EXPECT_FALSE(entry->field_pairs[0].has_area);
    }
    EXPECT_EQ(entry->submit_attr, c.expect.submit_attr);
    EXPECT_EQ(entry->submit_value, c.expect.submit_value);
  }
  // A lone code without a key is no site.
  EXPECT_FALSE(ParseSiteLine(SplitChannelFields(u"ZZ50000000")).has_value());
}

// Keys match in any letter case (tp_size, Tp_Delay). TP_EFFECT fills only the values given and
// keeps the rest (here 16 and 16), dropping a fifth. "CONFIG,,,TP_TIME," splits to the same two
// fields as "CONFIG,TP_TIME" and so changes nothing.
TEST(ChannelListConfigTest, SettingLines) {
  static const struct {
    std::u16string_view line;
    SigninSettings expect;
  } kCases[] = {
      {u"CONFIG,TP_ENABLE,0",
       [] {
         SigninSettings s;
         s.toast_enable = 0;
         return s;
       }()},
      {u"CONFIG,tp_size,300,200",
       [] {
         SigninSettings s;
         s.toast_width = 300;
         s.toast_height = 200;
         return s;
       }()},
      // A missing height sets it to 0.
      {u"CONFIG,TP_SIZE,300",
       [] {
         SigninSettings s;
         s.toast_width = 300;
         s.toast_height = 0;
         return s;
       }()},
      {u"CONFIG,TP_TIME,7000",
       [] {
         SigninSettings s;
         s.toast_time_ms = 7000;
         return s;
       }()},
      {u"CONFIG,TP_MARGIN,5",
       [] {
         SigninSettings s;
         s.toast_margin = 5;
         return s;
       }()},
      {u"CONFIG,Tp_Delay,100",
       [] {
         SigninSettings s;
         s.toast_delay_ms = 100;
         return s;
       }()},
      // Effect parameters: only those present are read.
      {u"CONFIG,TP_EFFECT,3,200",
       [] {
         SigninSettings s;
         s.toast_effect = {3, 200, 16, 16};
         return s;
       }()},
      {u"CONFIG,TP_EFFECT,1,2,3,4,5",
       [] {
         SigninSettings s;
         s.toast_effect = {1, 2, 3, 4};
         return s;
       }()},
      {u"CONFIG,LOG_ENABLE,0",
       [] {
         SigninSettings s;
         s.log_enable = 0;
         return s;
       }()},
      // A key without a value, an unknown key: nothing changes.
      {u"CONFIG,TP_TIME", SigninSettings{}},
      {u"CONFIG,,,TP_TIME,", SigninSettings{}},
      {u"CONFIG,TP_UNKNOWN,5", SigninSettings{}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.line));
    SigninSettings settings;
    ApplyConfigLine(SplitChannelFields(c.line), &settings);
    // Comparing whole structs against default-built expectations also proves that no other setting
    // moved.
    EXPECT_EQ(settings, c.expect);
  }
}

// Mixes CRLF and bare LF lines: the blank line and the one-field line add nothing, CONFIG lines
// apply wherever they stand, and the five rows keep file order. The lower-case "config" line is
// read as a site with its key lowered to "tp_time", so TP_TIME keeps its default of 5000. The last
// line counts without a newline.
TEST(ChannelListReadTest, WholeListInOrder) {
  const std::string text =
      "CONFIG,TP_DELAY,900\r\n"
      "\r\n"
      "ZZ50000000,fictional-mall.com,9\r\n"
      ",,ZZ51000000,,Fictional-Books.KR,,,7\n"
      "ZZ52000000\r\n"                       // one field: ignored
      "ZZ53000000,fictional-\xff.com,1\r\n"  // not UTF-8: U+FFFD
      "ZZ54000000,\xed\x95\x9c.fictional-kr.kr,2\r\n"
      "config,TP_TIME,10\r\n"  // the marker is upper case
      "CONFIG,LOG_ENABLE,0";
  SigninSettings settings;
  // The bytes are decoded as UTF-8; an invalid byte becomes U+FFFD instead of dropping the line.
  std::vector<SiteEntry> sites = ReadChannelList(text, &settings);
  ASSERT_EQ(sites.size(), 5u);
  EXPECT_EQ(sites[0].url_key, u"fictional-mall.com");
  EXPECT_EQ(sites[1].channel_code, u"ZZ51000000");
  // Keys are lower-cased; the leading and doubled commas are dropped, so code, key and category
  // still land in the first three places.
  EXPECT_EQ(sites[1].url_key, u"fictional-books.kr");
  EXPECT_EQ(sites[1].ctg_code, u"7");
  EXPECT_EQ(sites[2].url_key, u"fictional-\uFFFD.com");
  EXPECT_EQ(sites[3].url_key, u"\xd55c.fictional-kr.kr");
  EXPECT_EQ(sites[4].channel_code, u"config");
  EXPECT_EQ(sites[4].url_key, u"tp_time");
  EXPECT_EQ(settings.toast_delay_ms, 900);
  EXPECT_EQ(settings.toast_time_ms, 5000);
  EXPECT_EQ(settings.log_enable, 0);
}

// kText has a zero byte after its first line. The length sizeof kText - 1 drops only the array's
// terminator, so the string really contains that zero, and the row after it must not be read.
TEST(ChannelListReadTest, TextEndsAtItsFirstZeroByte) {
  static const char kText[] =
      "ZZ50000000,fictional-mall.com,9\n\0ZZ51000000,x.com,1";
  const std::string text(kText, sizeof kText - 1);
  SigninSettings settings;
  EXPECT_EQ(ReadChannelList(text, &settings).size(), 1u);
}

}  // namespace
}  // namespace corvane
