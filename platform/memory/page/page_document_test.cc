// Reading pages through the page-model interfaces: document order,
// lookups, collections, kinds, identity and the bulk read.
#include <string>
#include <vector>

#include "platform/memory/page/page_test_support.h"

namespace corvane {
namespace {

using page_test::PageTest;

// The fixture page holds two forms, a div with two children, a select whose second option is
// marked selected and has no value attribute, and two radios sharing the name "gender". In
// document order the page has 19 elements. Index 10 is the search form's input with type "bogus",
// which the bulk-read test checks by position.
constexpr char kLoginPage[] = R"(<!DOCTYPE html>
<html><head><title> Sign  in </title></head>
<body>
  <form id="login" name="login" action="/session">
    <input id="user" name="user_id" class="field wide">
    <input id="pass" name="passwd" type="PASSWORD" data-kind="secret">
    <input type="checkbox" name="keep" id="keep">
    <button id="go">Go</button>
  </form>
  <form id="search"><input name="q" type="bogus"></form>
  <div id="tos"><a href="#">a</a><span>b</span></div>
  <select id="city"><option value="s">Seoul</option><option selected> Busan
   </option></select>
  <input type="radio" name="gender" value="m" id="m">
  <input type="radio" name="gender" value="f" id="f">
</body></html>)";

class PageDocumentTest : public PageTest {};

// get_all walks the tree in document order, parent before children. The doctype yields no element,
// and tag names read in upper case.
TEST_F(PageDocumentTest, AllElementsComeInDocumentOrder) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElementCollection> all;
  ASSERT_EQ(doc->get_all(&all), S_OK);
  int32_t length = 0;
  all->get_length(&length);
  std::vector<std::string> tags;
  for (int32_t i = 0; i < length; ++i) {
    ComPtr<IHtmlElement> element;
    ASSERT_EQ(all->item(i, &element), S_OK);
    Bstr tag;
    element->get_tagName(&tag);
    tags.push_back(Text(tag));
  }
  const std::vector<std::string> expected = {
      "HTML",   "HEAD",   "TITLE",  "BODY",  "FORM", "INPUT", "INPUT",
      "INPUT",  "BUTTON", "FORM",   "INPUT", "DIV",  "A",     "SPAN",
      "SELECT", "OPTION", "OPTION", "INPUT", "INPUT"};
  EXPECT_EQ(tags, expected);
  ComPtr<IHtmlElement> past_end;
  // An index past the end, or a negative one, answers S_FALSE rather than an error and leaves the
  // output null.
  EXPECT_EQ(all->item(length, &past_end), S_FALSE);
  EXPECT_FALSE(past_end);
  EXPECT_EQ(all->item(-1, &past_end), S_FALSE);
}

// The title is read with its surrounding blanks trimmed and inner runs of spaces collapsed, so "
// Sign  in " becomes "Sign in". readyState is already "complete" once LoadPage returns.
TEST_F(PageDocumentTest, DocumentReadsAfterLoad) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  Bstr url, title, state;
  doc->get_URL(&url);
  doc->get_title(&title);
  doc->get_readyState(&state);
  EXPECT_EQ(Text(url), "http://shop.example.test/");
  EXPECT_EQ(Text(title), "Sign in");
  EXPECT_EQ(Text(state), "complete");
  ComPtr<IHtmlElement> body;
  ASSERT_EQ(doc->get_body(&body), S_OK);
  Bstr tag;
  body->get_tagName(&tag);
  EXPECT_EQ(Text(tag), "BODY");
  ComPtr<IHtmlElementCollection> forms;
  doc->get_forms(&forms);
  int32_t count = 0;
  forms->get_length(&count);
  // The forms collection counts both the login and the search form.
  EXPECT_EQ(count, 2);
  ComPtr<IHtmlElement> missing;
  // An unknown id is not an error: the call returns S_FALSE and a null element.
  EXPECT_EQ(doc->getElementById(u"nothing", &missing), S_FALSE);
  EXPECT_FALSE(missing);
}

// Elements are compared by object identity, not by tag or id. Every route to a node must yield the
// same object.
TEST_F(PageDocumentTest, SameElementReachedTwoWaysIsOneObject) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElement> by_id = ById(doc.get(), u"user");
  ComPtr<IHtmlElement> form = ById(doc.get(), u"login");
  ComPtr<IHtmlElementCollection> children;
  form->get_children(&children);
  ComPtr<IHtmlElement> by_index;
  // Index 0 of the login form's children is the "user" input, its first child.
  children->item(0, &by_index);
  EXPECT_TRUE(IsSameObject(by_id, by_index));
  // Through a kind interface and back, and through the parent link.
  ComPtr<IHtmlInputElement> input = by_id.As<IHtmlInputElement>();
  ASSERT_TRUE(input);
  EXPECT_TRUE(IsSameObject(input, by_index));
  ComPtr<IHtmlElement> parent;
  by_index->get_parentElement(&parent);
  EXPECT_TRUE(IsSameObject(parent, form));
  // A check in the other direction, so that the test does not pass if IsSameObject answers true
  // for everything.
  EXPECT_FALSE(IsSameObject(parent, by_id));
  // The document reached from an element is the browser's document.
  ComPtr<IHtmlDocument> owner;
  by_id->get_document(&owner);
  EXPECT_TRUE(IsSameObject(owner, doc));
}

// Each row says which kind interfaces an element must answer to a query for. "tos" is a div, so it
// answers none of them.
TEST_F(PageDocumentTest, KindsAreFoundByQueryOnly) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  static const struct {
    std::u16string_view id;
    bool input, select, button, form;
  } kCases[] = {
      {u"user", true, false, false, false},
      {u"city", false, true, false, false},
      {u"go", false, false, true, false},
      {u"login", false, false, false, true},
      {u"tos", false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.id));
    ComPtr<IHtmlElement> element = ById(doc.get(), c.id);
    ASSERT_TRUE(element);
    EXPECT_EQ(bool(element.As<IHtmlInputElement>()), c.input);
    EXPECT_EQ(bool(element.As<IHtmlSelectElement>()), c.select);
    EXPECT_EQ(bool(element.As<IHtmlButtonElement>()), c.button);
    EXPECT_EQ(bool(element.As<IHtmlFormElement>()), c.form);
    // No element on this page is an iframe. Every element, whatever its kind, answers
    // IEventTarget.
    EXPECT_FALSE(element.As<IHtmlIFrameElement>());
    EXPECT_TRUE(element.As<IEventTarget>());
  }
}

TEST_F(PageDocumentTest, ItemByNameGivesElementOrCollection) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElementCollection> all;
  doc->get_all(&all);

  ComPtr<IUnknown> one;
  // A name with one match gives the element itself, not a one-item collection.
  ASSERT_EQ(all->itemByName(u"passwd", &one), S_OK);
  ComPtr<IHtmlElement> element = one.As<IHtmlElement>();
  ASSERT_TRUE(element);
  EXPECT_EQ(Id(element.get()), "pass");
  EXPECT_FALSE(one.As<IHtmlElementCollection>());

  // By id as well as by name.
  ComPtr<IUnknown> by_id;
  // The checkbox carries "keep" as both id and name. The result must be the same object ById
  // returns.
  ASSERT_EQ(all->itemByName(u"keep", &by_id), S_OK);
  EXPECT_TRUE(IsSameObject(by_id, ById(doc.get(), u"keep")));

  // A name shared by several elements gives a collection of them.
  ComPtr<IUnknown> several;
  // The two radios share "gender", so a collection comes back. Its items are in document order,
  // which puts "f" at index 1.
  ASSERT_EQ(all->itemByName(u"gender", &several), S_OK);
  ComPtr<IHtmlElementCollection> group = several.As<IHtmlElementCollection>();
  ASSERT_TRUE(group);
  EXPECT_FALSE(several.As<IHtmlElement>());
  int32_t length = 0;
  group->get_length(&length);
  ASSERT_EQ(length, 2);
  ComPtr<IHtmlElement> second;
  group->item(1, &second);
  EXPECT_EQ(Id(second.get()), "f");

  ComPtr<IUnknown> none;
  // No match gives S_FALSE and a null output, like an out-of-range item.
  EXPECT_EQ(all->itemByName(u"nobody", &none), S_FALSE);
  EXPECT_FALSE(none);
  // Names compare case-sensitively.
  EXPECT_EQ(all->itemByName(u"PASSWD", &none), S_FALSE);
}

TEST_F(PageDocumentTest, FormControlReads) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  static const struct {
    std::u16string_view id;
    const char* type;
  } kTypes[] = {
      {u"user", "text"}, {u"pass", "password"}, {u"keep", "checkbox"}};
  for (const auto& c : kTypes) {
    Bstr type;
    ById(doc.get(), c.id).As<IHtmlInputElement>()->get_type(&type);
    EXPECT_EQ(Text(type), c.type);
  }
  ComPtr<IHtmlButtonElement> button =
      ById(doc.get(), u"go").As<IHtmlButtonElement>();
  Bstr button_type;
  button->get_type(&button_type);
  // The button has no type attribute, yet its type reads "submit".
  EXPECT_EQ(Text(button_type), "submit");

  ComPtr<IHtmlInputElement> user =
      ById(doc.get(), u"user").As<IHtmlInputElement>();
  Bstr name, value;
  user->get_name(&name);
  user->get_value(&value);
  EXPECT_EQ(Text(name), "user_id");
  // An untouched input's value is an empty string, not a null one.
  EXPECT_FALSE(value.is_null());
  EXPECT_EQ(Text(value), "");
  ComPtr<IHtmlFormElement> form;
  ASSERT_EQ(user->get_form(&form), S_OK);
  EXPECT_TRUE(IsSameObject(form, ById(doc.get(), u"login")));

  ComPtr<IHtmlSelectElement> city =
      ById(doc.get(), u"city").As<IHtmlSelectElement>();
  // selected starts at -2, so the check fails if get_selectedIndex never writes it.
  int32_t length = 0, selected = -2;
  city->get_length(&length);
  city->get_selectedIndex(&selected);
  EXPECT_EQ(length, 2);
  // Index 1 is selected because the second option carries the selected attribute.
  EXPECT_EQ(selected, 1);
  ComPtr<IHtmlElement> option;
  city->item(1, &option);
  ComPtr<IHtmlOptionElement> busan = option.As<IHtmlOptionElement>();
  ASSERT_TRUE(busan);
  Bstr text, option_value;
  busan->get_text(&text);
  busan->get_value(&option_value);
  // The option text " Busan\n   " is read trimmed to "Busan".
  EXPECT_EQ(Text(text), "Busan");
  EXPECT_EQ(Text(option_value), "Busan");  // no value attribute: the text
  // Like the other collections, the select answers S_FALSE for an index past its two options.
  EXPECT_EQ(city->item(2, &option), S_FALSE);
}

TEST_F(PageDocumentTest, AttributesAreTextOrNull) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElement> pass = ById(doc.get(), u"pass");
  Bstr kind, missing, upper;
  // Attribute names match without regard to case, so "DATA-KIND" finds data-kind. An absent
  // attribute reads as a null string.
  pass->getAttribute(u"data-kind", &kind);
  pass->getAttribute(u"title", &missing);
  pass->getAttribute(u"DATA-KIND", &upper);
  EXPECT_EQ(Text(kind), "secret");
  EXPECT_TRUE(missing.is_null());
  EXPECT_EQ(Text(upper), "secret");
  Bstr id, class_name;
  ComPtr<IHtmlElement> tos = ById(doc.get(), u"tos");
  // The div has no class attribute, yet className reads as an empty non-null string, unlike
  // getAttribute on an absent name.
  tos->get_className(&class_name);
  EXPECT_FALSE(class_name.is_null());
  EXPECT_EQ(Text(class_name), "");
}

TEST_F(PageDocumentTest, BulkReadMatchesSingleReads) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElementCollection> all;
  doc->get_all(&all);
  std::vector<ElementSummary> summaries;
  // ReadSummaries returns one row per collection item, in collection order. Each row's extra holds
  // the values of the requested attribute names, in the order they were asked for.
  ASSERT_EQ(all->ReadSummaries({u"data-kind", u"href"}, &summaries), S_OK);
  int32_t length = 0;
  all->get_length(&length);
  ASSERT_EQ(summaries.size(), static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    const ElementSummary& s = summaries[i];
    ComPtr<IHtmlElement> element;
    all->item(i, &element);
    EXPECT_TRUE(IsSameObject(s.element, element));
    Bstr tag, id, class_name, name, kind, href;
    element->get_tagName(&tag);
    element->get_id(&id);
    element->get_className(&class_name);
    element->getAttribute(u"name", &name);
    element->getAttribute(u"data-kind", &kind);
    element->getAttribute(u"href", &href);
    EXPECT_EQ(s.tag_name, tag);
    EXPECT_EQ(s.id, id);
    EXPECT_EQ(s.class_name, class_name);
    EXPECT_EQ(s.name, name);
    ASSERT_EQ(s.extra.size(), 2u);
    EXPECT_EQ(s.extra[0], kind);
    EXPECT_EQ(s.extra[1], href);
    // The type comes from whichever kind interface the element answers. For other elements it
    // stays default-constructed, so the summary's type must match that too.
    Bstr type;
    if (auto input = element.As<IHtmlInputElement>()) {
      input->get_type(&type);
    } else if (auto button = element.As<IHtmlButtonElement>()) {
      button->get_type(&type);
    } else if (auto select = element.As<IHtmlSelectElement>()) {
      select->get_type(&type);
    }
    EXPECT_EQ(s.type, type) << i;
  }
  // The unknown input type reads as "text" in both.
  EXPECT_EQ(Text(summaries[10].type), "text");
}

// The narrowed read leaves out exactly the rows no search for its texts can
// match: id, name or an extra attribute equal to one, a class containing one.
TEST_F(PageDocumentTest, NarrowedBulkReadKeepsTheRowsASearchCanMatch) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElementCollection> all;
  doc->get_all(&all);
  std::vector<ElementSummary> rows;
  // Trace of the four texts: "user_id" equals user's name, "ide" lies inside the class "field
  // wide", "secret" equals pass's data-kind, and "city" equals the select's id. That gives three
  // rows, still in document order.
  ASSERT_EQ(
      all->ReadSummariesFor({u"data-kind"},
                            {u"user_id", u"ide", u"secret", u"city"}, &rows),
      S_OK);
  std::vector<std::string> ids;
  for (const ElementSummary& row : rows) ids.push_back(Text(row.id));
  // By name, class substring ("wide"), extra attribute and id, in order.
  EXPECT_EQ(ids, (std::vector<std::string>{"user", "pass", "city"}));
  // An empty string among the search texts makes the call fail with E_INVALIDARG.
  EXPECT_EQ(all->ReadSummariesFor({}, {u"user", u""}, &rows), E_INVALIDARG);
}

TEST_F(PageDocumentTest, CollectionsAreLive) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElement> tos = ById(doc.get(), u"tos");
  ComPtr<IHtmlElementCollection> children;
  // The collection is taken before the insertion and never fetched again. It must still count the
  // two new children, 2 then 4.
  tos->get_children(&children);
  int32_t before = 0, after = 0;
  children->get_length(&before);
  ASSERT_EQ(tos->insertAdjacentHTML(u"beforeend", u"<b>c</b><i>d</i>"), S_OK);
  children->get_length(&after);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 4);
}

TEST_F(PageDocumentTest, DocumentKindsFollowTheDocumentMode) {
  static const struct {
    DocumentOptions options;
    bool has_mode;
    bool has_dom_events;
  } kCases[] = {
      {{true, 8, false}, true, false},
      {{true, 11, true}, true, true},
      {{false, 0, true}, false, true},
  };
  for (const auto& c : kCases) {
    ComPtr<IHtmlDocument> doc = LoadPage("<p>x</p>", c.options);
    ComPtr<IHtmlDocument6> doc6 = doc.As<IHtmlDocument6>();
    EXPECT_EQ(bool(doc6), c.has_mode);
    if (doc6) {
      int32_t mode = 0;
      doc6->get_documentMode(&mode);
      // Where IHtmlDocument6 exists, documentMode reads back the mode given at load.
      EXPECT_EQ(mode, c.options.document_mode);
    }
    EXPECT_EQ(bool(doc.As<IDocumentEvent>()), c.has_dom_events);
  }
}

TEST_F(PageDocumentTest, GeometryIsWhatTheTestSet) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElement> user = ById(doc.get(), u"user");
  ElementGeometry geometry;
  geometry.offset_left = 10;
  geometry.offset_top = 20;
  geometry.offset_width = 206;
  geometry.offset_height = 36;
  // Geometry is stored on the element, not computed from layout; the getters return what was set.
  // The rect's third and fourth values equal left plus width (10 + 206 = 216) and top plus height
  // (25 + 36 = 61).
  geometry.client_rect = {10, 25, 216, 61};
  AsMemoryElement(user.get())->SetGeometry(geometry);
  int32_t left = 0, top = 0, width = 0, height = 0;
  user->get_offsetLeft(&left);
  user->get_offsetTop(&top);
  user->get_offsetWidth(&width);
  user->get_offsetHeight(&height);
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height}),
            std::vector<int32_t>({10, 20, 206, 36}));
  PageRect rect;
  user->getBoundingClientRect(&rect);
  EXPECT_EQ(rect, (PageRect{10, 25, 216, 61}));
}

// Each getter refuses a null output pointer with E_POINTER instead of writing through it.
TEST_F(PageDocumentTest, NullOutputsAreRefused) {
  ComPtr<IHtmlDocument> doc = LoadPage(kLoginPage);
  ComPtr<IHtmlElement> user = ById(doc.get(), u"user");
  EXPECT_EQ(user->get_tagName(nullptr), E_POINTER);
  EXPECT_EQ(doc->get_URL(nullptr), E_POINTER);
  EXPECT_EQ(doc->getElementById(u"user", nullptr), E_POINTER);
}

}  // namespace
}  // namespace corvane
