/*
 * Feeds texts straight to ParseFieldListJson, with no cache or network. The tests cover list-wide
 * values from broken, partial and complete replies and the records with their parents in service
 * order. They also cover the two ways texts are widened, members of the wrong JSON type, and
 * over-deep nesting. The table test also checks that load_time is the tick count passed in,
 * whichever path the parse took.
 */
#include <string>

#include "formfill/field_list_cache.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// The list-wide values of a field list, in one comparable line.
struct Summary {
  bool has_records;
  // Zero both for no list and for an empty one, so has_records is what tells them apart.
  size_t record_count;
  bool inactive;
  int32_t icon_type;
  std::u16string pos_x;
  std::u16string pos_y;
  std::u16string top_field;
};

Summary Summarize(const FieldList& list) {
  return {list.records.has_value(),
          list.records ? list.records->size() : 0,
          list.inactive,
          list.icon_type,
          list.pos_x,
          list.pos_y,
          list.top_field};
}

TEST(ParseFieldListJsonTest, ListWideValues) {
  // The first eight cases never reach the result object's members. top_field therefore keeps the
  // FieldList default, the empty text, not "name", and icon_type keeps 1.
  static const struct {
    const char* name;
    // A null, {} or [] result counts as empty and a string result is not an object. All of these
    // give no list, while any result object makes one, even without fieldInfo.
    const char* json;
    // topField reads "name" only when the member is missing. A present null reads as the empty
    // text, since null can be read as text.
    Summary expected;
  } kCases[] = {
      {"empty text", "", {false, 0, false, 1, u"", u"", u""}},
      {"not JSON", "<html>error</html>", {false, 0, false, 1, u"", u"", u""}},
      {"root is an array", "[1,2]", {false, 0, false, 1, u"", u"", u""}},
      {"no result", R"({"other":1})", {false, 0, false, 1, u"", u"", u""}},
      {"null result",
       R"({"result":null})",
       {false, 0, false, 1, u"", u"", u""}},
      {"empty result", R"({"result":{}})", {false, 0, false, 1, u"", u"", u""}},
      {"empty array result",
       R"({"result":[]})",
       {false, 0, false, 1, u"", u"", u""}},
      {"text result", R"({"result":"x"})", {false, 0, false, 1, u"", u"", u""}},
      {"topField defaults to name",
       R"({"result":{"fieldInfo":[]}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"no fieldInfo still makes a list",
       R"({"result":{"iconType":"3"}})",
       {true, 0, false, 3, u"", u"", u"name"}},
      {"topField null reads empty",
       R"({"result":{"topField":null}})",
       {true, 0, false, 1, u"", u"", u""}},
      {"topField given",
       R"({"result":{"topField":"mobile1"}})",
       {true, 0, false, 1, u"", u"", u"mobile1"}},
      {"iconType number ignored",
       R"({"result":{"iconType":4}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"iconType text",
       R"({"result":{"iconType":"120"}})",
       {true, 0, false, 120, u"", u"", u"name"}},
      {"iconType negative text",
       R"({"result":{"iconType":"-7"}})",
       {true, 0, false, -7, u"", u"", u"name"}},
      {"iconType leading digits",
       R"({"result":{"iconType":" 42abc"}})",
       {true, 0, false, 42, u"", u"", u"name"}},
      {"iconType beyond 32 bits",
       R"({"result":{"iconType":"99999999999"}})",
       {true, 0, false, 2147483647, u"", u"", u"name"}},
      {"iconType empty text",
       R"({"result":{"iconType":""}})",
       {true, 0, false, 0, u"", u"", u"name"}},
      {"inactivate text 1",
       R"({"result":{"inactivate":"1"}})",
       {true, 0, true, 1, u"", u"", u"name"}},
      {"inactivate number 2",
       R"({"result":{"inactivate":2}})",
       {true, 0, true, 1, u"", u"", u"name"}},
      {"inactivate 0",
       R"({"result":{"inactivate":"0"}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"inactivate negative",
       R"({"result":{"inactivate":-1}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"inactivate object ignored",
       R"({"result":{"inactivate":{"a":1}}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"posX and posY",
       R"({"result":{"posX":"10px","posY":"20px"}})",
       {true, 0, false, 1, u"10px", u"20px", u"name"}},
      {"posX and posY numbers",
       R"({"result":{"posX":10,"posY":20}})",
       {true, 0, false, 1, u"10", u"20", u"name"}},
      {"posX without posY",
       R"({"result":{"posX":"10px"}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"posY without posX",
       R"({"result":{"posY":"10px"}})",
       {true, 0, false, 1, u"", u"", u"name"}},
      {"posY null",
       R"({"result":{"posX":"10px","posY":null}})",
       {true, 0, false, 1, u"", u"", u"name"}},
  };
  // iconType is taken only from a string: the number 4 leaves 1, and " 42abc" gives its leading
  // 42. The empty text gives 0, and "99999999999" is expected to come out as 2147483647.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // inactivate is read as text whatever its JSON type, so the number 2 counts like "1". -1 and
    // "0" are not above zero, and an object cannot be read. posX and posY are set only together
    // and both non-null; the numbers 10 and 20 become "10" and "20".
    std::unique_ptr<FieldList> list = ParseFieldListJson(c.json, 777);
    ASSERT_NE(list, nullptr);
    const Summary got = Summarize(*list);
    EXPECT_EQ(got.has_records, c.expected.has_records);
    EXPECT_EQ(got.record_count, c.expected.record_count);
    EXPECT_EQ(got.inactive, c.expected.inactive);
    EXPECT_EQ(got.icon_type, c.expected.icon_type);
    EXPECT_EQ(got.pos_x, c.expected.pos_x);
    EXPECT_EQ(got.pos_y, c.expected.pos_y);
    EXPECT_EQ(got.top_field, c.expected.top_field);
    // load_time is set before the text is looked at, so even the empty text and the unparsable
    // cases carry 777.
    EXPECT_EQ(list->load_time, 777u);
  }
}

TEST(ParseFieldListJsonTest, RecordsInOrderWithParentAndUtf8Value) {
  const std::string json = R"({"result":{"topField":"name","fieldInfo":[
    {"fieldName":"name","type":"text","attrName":"id","attrValue":"user_name"},
    {"fieldName":"male","type":"radio","attrName":"class","attrValue":"sex",
     "fieldValue":"\uB0A8\uC790"},
    {"fieldName":"zip","type":"tel","attrName":"data-k","attrValue":"z",
     "parentInfo":{"tagName":"form","attrName":"name","attrValue":"join"}},
    {"fieldName":"agree","type":"checkbox"},
    "not an object",
    {"fieldName":"addr","type":"text","attrName":"name","attrValue":"a",
     "parentInfo":null}
  ]}})";
  std::unique_ptr<FieldList> list = ParseFieldListJson(json, 0);
  ASSERT_TRUE(list->records.has_value());
  const std::vector<FieldRecord>& r = *list->records;
  // Six items, one of them a bare string. Records keep the service order, and skipping the string
  // leaves no gap, so addr is r[4].
  ASSERT_EQ(r.size(), 5u);  // the text item carries no record

  EXPECT_EQ(r[0].field_name, u"name");
  EXPECT_EQ(r[0].type, u"text");
  EXPECT_EQ(r[0].attr_name, u"id");
  EXPECT_EQ(r[0].attr_value, u"user_name");
  EXPECT_EQ(r[0].field_value, u"");
  // No parentInfo member gives no parent at all, unlike a present non-object parentInfo, which
  // gives a parent with empty texts.
  EXPECT_FALSE(r[0].parent.has_value());

  EXPECT_EQ(r[1].field_value, u"남자");  // UTF-8 decoded

  ASSERT_TRUE(r[2].parent.has_value());
  EXPECT_EQ(r[2].parent->tag_name, u"form");
  EXPECT_EQ(r[2].parent->attr_name, u"name");
  EXPECT_EQ(r[2].parent->attr_value, u"join");

  EXPECT_EQ(r[3].field_name, u"agree");
  EXPECT_EQ(r[3].attr_name, u"");  // absent members read as empty
  EXPECT_EQ(r[3].attr_value, u"");

  EXPECT_EQ(r[4].field_name, u"addr");
  EXPECT_FALSE(r[4].parent.has_value());  // null parentInfo: no parent
}

TEST(ParseFieldListJsonTest, TextsOtherThanFieldValueAreWidenedByteForByte) {
  // "é" in UTF-8 is two bytes; outside fieldValue each becomes a character.
  std::unique_ptr<FieldList> list = ParseFieldListJson(
      "{\"result\":{\"topField\":\"n\xC3\xA9\",\"fieldInfo\":[{\"fieldName\":"
      "\"n\xC3\xA9\",\"fieldValue\":\"n\xC3\xA9\"}]}}",
      0);
  // Each of the two UTF-8 bytes of é, C3 and A9, becomes a character with that code.
  EXPECT_EQ(list->top_field, std::u16string(u"n\u00C3\u00A9"));
  EXPECT_EQ((*list->records)[0].field_name, std::u16string(u"n\u00C3\u00A9"));
  // fieldValue is decoded, so the same two bytes give the single character é.
  EXPECT_EQ((*list->records)[0].field_value, u"né");
}

TEST(ParseFieldListJsonTest, InvalidBytesInFieldValueAreReplaced) {
  std::unique_ptr<FieldList> list = ParseFieldListJson(
      "{\"result\":{\"topField\":\"n\",\"fieldInfo\":[{\"fieldName\":"
      "\"n\",\"fieldValue\":\"\xB3\xB2\xC0\xDA m\xC3\xA4le\"}]}}",
      0);
  ASSERT_TRUE(list->records.has_value());
  ASSERT_EQ(list->records->size(), 1u);
  // The four bytes before the space each come out as U+FFFD. The rest, including the two-byte ä,
  // decodes normally.
  EXPECT_EQ((*list->records)[0].field_value,
            u"\uFFFD\uFFFD\uFFFD\uFFFD m\u00E4le");
}

TEST(ParseFieldListJsonTest, UnreadableMembersDoNotStopTheRead) {
  std::unique_ptr<FieldList> list = ParseFieldListJson(
      R"({"result":{"topField":["x"],"fieldInfo":[
        {"fieldName":{"a":1},"type":"text","attrName":"id","attrValue":7},
        {"fieldName":"zip","parentInfo":"form"}]}})",
      0);
  ASSERT_TRUE(list->records.has_value());
  ASSERT_EQ(list->records->size(), 2u);
  // topField is present but an array, so it reads as the empty text rather than the missing-member
  // default "name".
  EXPECT_EQ(list->top_field, u"");
  EXPECT_EQ((*list->records)[0].field_name, u"");
  // The object fieldName reads as empty and the record is still kept. The number 7 is read as its
  // text.
  EXPECT_EQ((*list->records)[0].attr_value, u"7");
  // A parent that is not an object names nothing: the record finds nothing.
  ASSERT_TRUE((*list->records)[1].parent.has_value());
  EXPECT_EQ((*list->records)[1].parent->tag_name, u"");
}

TEST(ParseFieldListJsonTest, FieldInfoThatIsNotAnArrayGivesAnEmptyList) {
  std::unique_ptr<FieldList> list =
      ParseFieldListJson(R"({"result":{"fieldInfo":{"fieldName":"x"}}})", 0);
  // records is created before fieldInfo is examined, so a fieldInfo that is not an array gives an
  // empty list rather than no list.
  ASSERT_TRUE(list->records.has_value());
  EXPECT_TRUE(list->records->empty());
}

TEST(ParseFieldListJsonTest, DeepNestingIsAnUnreadableReply) {
  std::string deep = "{\"result\":";
  // 5000 nested arrays, never closed. Whichever way the reader stops, by its depth limit or on the
  // broken text, the result is the defaults with the tick count passed in.
  for (int i = 0; i < 5000; ++i) deep += "[";
  std::unique_ptr<FieldList> list = ParseFieldListJson(deep, 5);
  EXPECT_FALSE(list->records.has_value());
  EXPECT_EQ(list->load_time, 5u);
}

}  // namespace
}  // namespace corvane
