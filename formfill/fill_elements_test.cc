/*
 * Tests FillField and FillUserValue on elements found by LocateFields, using an event log that the
 * fixture's Listen attaches to the document. The log records each element's event types in order.
 * Each case loads a fresh page, locates the field, sets the site code and attaches the log, so
 * only events from the fill itself are logged. It then compares the return value, the logged
 * events and the value read back from the element.
 */
#include <string>
#include <vector>

#include "formfill/form_filler_test_support.h"

namespace corvane {
namespace {

using formfill_test::EventLog;
using formfill_test::FormFillerTest;
using formfill_test::ListOf;
using formfill_test::Rec;
using Events = std::vector<std::string>;

// The events an element sees when one field is filled, by element kind,
// state and site.
TEST_F(FormFillerTest, EventsOfOneFieldFill) {
  static const struct {
    const char* name;
    const char* markup;  // the element, id "x"
    std::u16string type;
    // Of the two codes used here, only the second has cases that expect key events, so those cases
    // rely on it being kKeyEventSiteCode.
    std::u16string site_code;
    std::u16string value;
    int result;
    // Disabled and read-only inputs get no focus, blur or key events, and a hidden input gets none
    // either. A radio or checkbox click fires its own change before the one the filler sends.
    Events events;
    // This is the value read back after the fill. An unmatched radio keeps its own value, a
    // checkbox with no value attribute reads "on", and a select without a match keeps its first
    // option.
    std::string final_value;
  } kCases[] = {
      {"text input",
       "<input id=x>",
       u"text",
       u"AA00000001",
       u"v",
       1,
       {"focus", "change", "blur"},
       "v"},
      {"text input of the key-event site",
       "<input id=x>",
       u"text",
       u"AA00000027",
       u"v",
       1,
       {"focus", "keydown", "keypress", "keyup", "change", "blur"},
       "v"},
      {"tel input of the key-event site",
       "<input id=x type=tel>",
       u"tel",
       u"AA00000027",
       u"010",
       1,
       {"focus", "keydown", "keypress", "keyup", "change", "blur"},
       "010"},
      {"disabled input: value and change only",
       "<input id=x disabled>",
       u"text",
       u"AA00000027",
       u"v",
       1,
       {"change"},
       "v"},
      {"read-only input: value and change only",
       "<input id=x readonly>",
       u"text",
       u"AA00000027",
       u"v",
       1,
       {"change"},
       "v"},
      {"hidden input",
       "<input id=x type=hidden>",
       u"hidden",
       u"AA00000001",
       u"v",
       1,
       {"change"},
       "v"},
      {"matching radio",
       "<input id=x type=radio value=M>",
       u"radio",
       u"AA00000027",
       u"M",
       1,
       // The click's own change, then the filler's.
       {"focus", "click", "change", "change", "blur"},
       "M"},
      {"radio of another value",
       "<input id=x type=radio value=F>",
       u"radio",
       u"AA00000001",
       u"M",
       0,
       {"focus", "change", "blur"},
       "F"},
      {"radio values are case-sensitive",
       "<input id=x type=radio value=m>",
       u"radio",
       u"AA00000001",
       u"M",
       0,
       {"focus", "change", "blur"},
       "m"},
      {"checkbox, whatever the value",
       "<input id=x type=checkbox>",
       u"checkbox",
       u"AA00000027",
       u"",
       1,
       {"focus", "click", "change", "change", "blur"},
       "on"},
      {"select by value",
       "<select id=x><option value=a>A</option>"
       "<option value=b>B</option></select>",
       u"select",
       u"AA00000027",
       u"b",
       1,
       {"focus", "change", "blur"},
       "b"},
      {"select by text",
       "<select id=x><option value=a>A</option>"
       "<option value=b>B</option></select>",
       u"select",
       u"AA00000001",
       u"B",
       1,
       {"focus", "change", "blur"},
       "b"},
      {"select without a match still changes",
       "<select id=x><option value=a>A</option></select>",
       u"select",
       u"AA00000001",
       u"z",
       0,
       {"focus", "change", "blur"},
       "a"},
      {"disabled select",
       "<select id=x disabled><option>a</option>"
       "<option>b</option></select>",
       u"select",
       u"AA00000001",
       u"b",
       1,
       {"change"},
       "b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ComPtr<IHtmlDocument> document =
        Load(std::string("<body>") + c.markup + "</body>");
    Locate(document.get(), ListOf({Rec(u"f", c.type, u"id", u"x")}));
    // Stops the case if IsElementOfKind rejected the element, because the fill results would mean
    // nothing without an entry.
    ASSERT_TRUE(filler_.HasField(u"f"));
    filler_.set_site_code(c.site_code);
    ComPtr<EventLog> log = Listen(document.get());
    EXPECT_EQ(filler_.FillField(u"f", c.value), c.result);
    EXPECT_EQ(log->Of("x"), c.events);
    EXPECT_EQ(Value(document.get(), u"x"), c.final_value);
  }
}

TEST_F(FormFillerTest, CheckboxEndsTickedWhateverItsState) {
  for (const char* markup :
       {"<input id=x type=checkbox>", "<input id=x type=checkbox checked>"}) {
    SCOPED_TRACE(markup);
    ComPtr<IHtmlDocument> document =
        Load(std::string("<body>") + markup + "</body>");
    Locate(document.get(), ListOf({Rec(u"agree", u"checkbox", u"id", u"x")}));
    filler_.FillUserValue(u"agree", u"");
    // A box that starts checked is unticked by the click, and put_checked ticks it again. "agree"
    // is not a special key, so FillUserValue passes it to FillField.
    EXPECT_TRUE(Checked(document.get(), u"x"));
  }
}

TEST_F(FormFillerTest, CustomListClicksTheMatchingItemTwice) {
  static const struct {
    const char* name;
    std::u16string value;
    int result;
    // The items li1 and li3 have the same text, and the case expects li1. The span's text never
    // matches, and a partial text matches nothing.
    Events events;  // "<id>:<type>"
  } kCases[] = {
      {"li by inner markup", u"부산", 1, {"li2:click", "li2:click"}},
      {"a by inner markup", u"기타", 1, {"a1:click", "a1:click"}},
      {"first match in document order", u"서울", 1, {"li1:click", "li1:click"}},
      {"spans are not items", u"제주", 0, {}},
      {"inner markup compared whole", u"부", 0, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ComPtr<IHtmlDocument> document = Load(R"(<body><div id="box">
      <ul><li id="li1">서울</li><li id="li2">부산</li><li id="li3">서울</li></ul>
      <a id="a1" href="#">기타</a><span id="s1">제주</span></div></body>)");
    // The field type is cselect, so the div itself is registered, and FillField passes it to
    // FillCustomList.
    Locate(document.get(), ListOf({Rec(u"addr", u"cselect", u"id", u"box")}));
    ComPtr<EventLog> log = Listen(document.get());
    EXPECT_EQ(filler_.FillField(u"addr", c.value), c.result);
    EXPECT_EQ(log->entries, c.events);
  }
}

TEST_F(FormFillerTest, CustomCheckboxIsClickedOnceWhateverTheValue) {
  ComPtr<IHtmlDocument> document =
      Load(R"(<body><div id="agree_box"><li>x</li></div></body>)");
  Locate(document.get(),
         ListOf({Rec(u"agree", u"ccheckbox", u"id", u"agree_box")}));
  ComPtr<EventLog> log = Listen(document.get());
  // The li text equals the value, but the ccheckbox branch comes before the custom-list one, so
  // only the div is clicked.
  EXPECT_EQ(filler_.FillField(u"agree", u"x"), 1);
  EXPECT_EQ(log->entries, (Events{"agree_box:click"}));
}

TEST_F(FormFillerTest, FieldResultIsThatOfTheLastElement) {
  ComPtr<IHtmlDocument> document = Load(R"(<body>
    <input type="radio" id="r1" name="g" value="1">
    <input type="radio" id="r2" name="g" value="2"></body>)");
  Locate(document.get(), ListOf({Rec(u"male", u"radio", u"name", u"g")}));
  EXPECT_EQ(filler_.FillField(u"male", u"1"), 0);  // r2 did not match
  EXPECT_EQ(filler_.FillField(u"male", u"2"), 1);
  // An unknown field returns 0 without touching the page.
  EXPECT_EQ(filler_.FillField(u"none", u"2"), 0);
}

TEST_F(FormFillerTest, OldDocumentsGetEventsThroughFireEvent) {
  DocumentOptions old_document;
  old_document.has_document_event = false;
  ComPtr<IHtmlDocument> document =
      Load("<body><input id=x></body>", old_document);
  Locate(document.get(), ListOf({Rec(u"name", u"text", u"id", u"x")}));
  filler_.set_site_code(kKeyEventSiteCode);
  ComPtr<EventLog> log = Listen(document.get());
  filler_.FillUserValue(u"name", u"v");
  // These are the same six events a full document shows, so listeners see no difference on this
  // older document.
  EXPECT_EQ(log->Of("x"), (Events{"focus", "keydown", "keypress", "keyup",
                                  "change", "blur"}));
}

// Page code that runs during the fill (a change handler) may empty the
// table, as a placement would; the fill finishes the elements it started.
TEST_F(FormFillerTest, TableEmptiedDuringAFillDoesNotStopIt) {
  ComPtr<IHtmlDocument> document = Load(R"(<body>
    <input id="a" name="n"><input id="b" name="n"></body>)");
  Locate(document.get(), ListOf({Rec(u"name", u"text", u"name", u"n")}));
  class Clearer : public ComClass<Clearer, IDomEventListener> {
   public:
    explicit Clearer(FormFiller& filler) : filler_(filler) {}
    void HandleEvent(IDomEvent*) override { filler_.ClearFields(); }

   private:
    FormFiller& filler_;
  };
  // The listener sits on "a" and empties the table during a's change. FillField loops over its own
  // copy of the elements, so "b" is still filled and its result, 1, is returned.
  auto clearer = MakeComObject<Clearer>(filler_);
  ById(document.get(), u"a")
      .As<IEventTarget>()
      ->addEventListener(u"change", clearer.get(), false);
  EXPECT_EQ(filler_.FillField(u"name", u"v"), 1);
  EXPECT_EQ(Value(document.get(), u"a"), "v");
  EXPECT_EQ(Value(document.get(), u"b"), "v");
  // The table stays empty afterwards, because the fill does not add the entry back.
  EXPECT_FALSE(filler_.HasField(u"name"));
}

}  // namespace
}  // namespace corvane
