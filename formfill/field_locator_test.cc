/*
 * Tests how LocateFields fills the FormFiller's table from one-record field lists, checked through
 * the fixture's Load, Locate, Ids, FindField and FirstElement helpers. Each table-driven test
 * loads its page once and runs Locate per case. The cases expect only their own elements, which
 * holds only if each Locate call starts from an empty table. Rec takes the field name, type,
 * attribute name and text, and an optional field value, in that order.
 */
#include <string>
#include <vector>

#include "formfill/form_filler_test_support.h"

namespace corvane {
namespace {

using formfill_test::FormFillerTest;
using formfill_test::ListOf;
using formfill_test::Rec;
using IdList = std::vector<std::string>;

// Every element shares name "k", so a record by name "k" reaches all of them in document order,
// and only IsElementOfKind decides which are registered. "u" has an upper-case type attribute and
// "d" is a div.
constexpr char kKindsPage[] = R"(<body>
  <input id="t" name="k">
  <input id="e" type="email" name="k">
  <input id="n" type="number" name="k">
  <input id="p" type="tel" name="k">
  <input id="h" type="hidden" name="k">
  <input id="r" type="radio" name="k">
  <input id="w" type="password" name="k">
  <input id="c" type="checkbox" name="k">
  <input id="u" type="TEXT" name="k">
  <select id="s" name="k"><option>1</option></select>
  <div id="d" name="k"></div>
</body>)";

TEST_F(FormFillerTest, ElementKindsAcceptedPerType) {
  ComPtr<IHtmlDocument> document = Load(kKindsPage);
  // The record type is compared case-sensitively. "cselect" and "ccheckbox" accept any element,
  // the div included, while "", "Text" and "textarea" are in neither of IsElementOfKind's lists
  // and match nothing.
  static const struct {
    std::u16string type;
    IdList expected;
  } kCases[] = {
      // An input without a type attribute (and "TEXT") reads as "text".
      {u"text", {"t", "u"}},
      {u"email", {"t", "e", "u"}},
      {u"number", {"t", "n", "u"}},
      {u"tel", {"t", "p", "u"}},
      {u"hidden", {"h"}},
      {u"radio", {"r"}},
      {u"password", {"w"}},
      {u"checkbox", {"c"}},
      {u"select", {"s"}},
      {u"cselect", {"t", "e", "n", "p", "h", "r", "w", "c", "u", "s", "d"}},
      {u"ccheckbox", {"t", "e", "n", "p", "h", "r", "w", "c", "u", "s", "d"}},
      {u"", {}},
      {u"Text", {}},
      {u"textarea", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.type));
    Locate(document.get(), ListOf({Rec(u"f", c.type, u"name", u"k")}));
    EXPECT_EQ(Ids(u"f"), c.expected);
    // HasField is true exactly when an element was registered, because Register creates the entry
    // only when it adds an element.
    EXPECT_EQ(filler_.HasField(u"f"), !c.expected.empty());
  }
}

TEST_F(FormFillerTest, LocatesByIdNameClassAndOtherAttributes) {
  // a1's class has two spaces, so HasClassPart sees the parts "big", "" and "field". a5's class is
  // empty, and HasClassPart returns false at once for it, so only a1 matches the empty class part.
  ComPtr<IHtmlDocument> document = Load(R"(<body>
    <input id="a1" name="user" class="big  field">
    <input id="a2" name="x" class="field">
    <input id="a3" name="user2" data-role="phone" class="Field">
    <input id="a4" name="a1" data-role="Phone">
    <input id="a5" title="phone" class="">
  </body>)");
  static const struct {
    const char* name;
    std::u16string attr_name;
    std::u16string attr_value;
    IdList expected;
  } kCases[] = {
      {"by id", u"id", u"a2", {"a2"}},
      {"by name", u"name", u"user", {"a1"}},
      // "id" and "name" both ask item by name: id or name attribute.
      {"id asks names too", u"id", u"user2", {"a3"}},
      {"name asks ids too, document order", u"name", u"a1", {"a1", "a4"}},
      {"class part, case-sensitive", u"class", u"field", {"a1", "a2"}},
      {"class part after two spaces", u"class", u"big", {"a1"}},
      // Two spaces give an empty part between the names.
      {"empty class part", u"class", u"", {"a1"}},
      {"whole class name is no part", u"class", u"big  field", {}},
      {"other attribute, case-sensitive", u"data-role", u"phone", {"a3"}},
      {"other attribute title", u"title", u"phone", {"a5"}},
      {"missing attribute", u"data-x", u"", {}},
      {"no match", u"id", u"nothing", {}},
  };
  // "missing attribute" asks for an empty text, so the reader reads all rows, but no element has a
  // data-x value, and nothing matches.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Locate(document.get(),
           ListOf({Rec(u"f", u"text", c.attr_name, c.attr_value)}));
    EXPECT_EQ(Ids(u"f"), c.expected);
  }
}

// The record looks for name "hp", which every input has, so the parent alone decides which one is
// found and "outside" is never expected.
TEST_F(FormFillerTest, ParentInfoRestrictsTheSearch) {
  ComPtr<IHtmlDocument> document = Load(R"(<body>
    <input id="outside" name="hp">
    <div class="box"><input id="in_div" name="hp"></div>
    <form name="join" id="f1"><input id="in_form" name="hp"></form>
    <form name="join" id="f2"><input id="in_form2" name="hp"></form>
    <section data-part="contact"><input id="in_section" name="hp"></section>
  </body>)");
  // Both forms are named "join", and FindParentScope takes the first candidate with the right tag,
  // so f1 wins. The parent tag is compared to the element's lower-cased tag, so "FORM" never
  // matches.
  static const struct {
    const char* name;
    ParentInfo parent;
    IdList expected;
  } kCases[] = {
      {"first form of that name", {u"form", u"name", u"join"}, {"in_form"}},
      {"by id", {u"form", u"id", u"f2"}, {"in_form2"}},
      {"tag must match", {u"div", u"name", u"join"}, {}},
      {"tag name is lower case", {u"FORM", u"name", u"join"}, {}},
      {"by class", {u"div", u"class", u"box"}, {"in_div"}},
      {"by other attribute",
       {u"section", u"data-part", u"contact"},
       {"in_section"}},
      {"parent not found: record skipped", {u"form", u"name", u"none"}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldRecord record = Rec(u"f", u"text", u"name", u"hp");
    record.parent = c.parent;
    Locate(document.get(), ListOf({record}));
    EXPECT_EQ(Ids(u"f"), c.expected);
  }
}

TEST_F(FormFillerTest, RecordsSharingAFieldNameMakeOneEntry) {
  ComPtr<IHtmlDocument> document = Load(R"(<body>
    <input id="m1" type="radio" name="sex" value="1">
    <input id="m2" type="radio" name="sex" value="2">
    <input id="t1" name="first">
    <input id="skip" name="none" type="checkbox">
  </body>)");
  // The entry keeps the first record of a name (radio, field value "1"). Later records only add
  // their elements, with no check for duplicates, so m1 appears twice. "agree" asks for text
  // inputs but finds a checkbox.
  Locate(document.get(), ListOf({Rec(u"male", u"radio", u"name", u"sex", u"1"),
                                 Rec(u"male", u"text", u"id", u"t1", u"other"),
                                 Rec(u"male", u"radio", u"id", u"m1"),
                                 Rec(u"agree", u"text", u"name", u"none")}));
  // All radios of the name in document order, then the later records'.
  EXPECT_EQ(Ids(u"male"), (IdList{"m1", "m2", "t1", "m1"}));
  const FieldEntry* entry = filler_.FindField(u"male");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->record.type, u"radio");
  EXPECT_EQ(entry->record.field_value, u"1");
  // A record whose elements are all of another kind registers nothing.
  EXPECT_FALSE(filler_.HasField(u"agree"));
  EXPECT_TRUE(IsSameObject(filler_.FirstElement(u"male").get(),
                           ById(document.get(), u"m1").get()));
  EXPECT_EQ(filler_.FirstElement(u"agree"), nullptr);

  // ClearFields drops every entry.
  filler_.ClearFields();
  EXPECT_TRUE(filler_.fields().empty());
}

TEST_F(FormFillerTest, ListWithoutRecordsLocatesNothing) {
  ComPtr<IHtmlDocument> document = Load("<body><input id=name></body>");
  // A default FieldList has no records, and LocateFields returns before reading the page.
  FieldList list;
  Locate(document.get(), list);
  EXPECT_TRUE(filler_.fields().empty());
}

}  // namespace
}  // namespace corvane
