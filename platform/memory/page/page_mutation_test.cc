// Changing pages: inserted markup, removed children, properties, style,
// and the property-change notifications those changes produce.
#include <string>
#include <vector>

#include "platform/memory/page/page_test_support.h"

namespace corvane {
namespace {

using page_test::PageTest;
using page_test::RecordingDocumentSink;

// The anchor paragraph sits alone inside wrap, so wrap's innerHTML shows exactly where an
// insertion around or inside the anchor lands; the table, select, input and image supply the
// context and refusal cases below.
constexpr char kPage[] =
    R"(<html><body><div id="wrap"><p id="anchor">text</p></div>
<table><tbody id="rows"><tr id="r1"><td>1</td></tr></tbody></table>
<select id="list"><option>a</option></select>
<input id="field" value="start"><img id="pic" src="x.png"></body></html>)";

class PageMutationTest : public PageTest {
 protected:
  // Each test starts from a freshly loaded kPage; tests that call LoadPage again replace doc_, and
  // El always looks up ids in the current doc_.
  void SetUp() override { doc_ = LoadPage(kPage); }
  ComPtr<IHtmlElement> El(std::u16string_view id) {
    return ById(doc_.get(), id);
  }
  ComPtr<IHtmlDocument> doc_;
};

TEST_F(PageMutationTest, InsertedMarkupLandsWhereAsked) {
  // Each case pairs a position with the innerHTML expected from wrap after one italic element is
  // inserted; the last case checks that the position name is matched without regard to case.
  static const struct {
    const char16_t* where;
    const char* wrap_html;
  } kCases[] = {
      {u"beforebegin", R"(<i id="new">n</i><p id="anchor">text</p>)"},
      {u"afterbegin", R"(<p id="anchor"><i id="new">n</i>text</p>)"},
      {u"beforeend", R"(<p id="anchor">text<i id="new">n</i></p>)"},
      {u"afterend", R"(<p id="anchor">text</p><i id="new">n</i>)"},
      {u"BeforeBegin", R"(<i id="new">n</i><p id="anchor">text</p>)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.where));
    // Reloading for every case keeps the previous case's insertion out of wrap.
    doc_ = LoadPage(kPage);
    ASSERT_EQ(
        El(u"anchor")->insertAdjacentHTML(c.where, u"<i id=\"new\">n</i>"),
        S_OK);
    Bstr inner;
    El(u"wrap")->get_innerHTML(&inner);
    EXPECT_EQ(Text(inner), c.wrap_html);
  }
}

TEST_F(PageMutationTest, BeforeBeginMakesThePrecedingSibling) {
  ComPtr<IHtmlElement> anchor = El(u"anchor");
  ASSERT_EQ(anchor->insertAdjacentHTML(u"beforebegin",
                                       u"<span id='button'>go</span>"),
            S_OK);
  // Finding the new span by its id shows that the markup joined the document.
  ComPtr<IHtmlElement> button = El(u"button");
  ASSERT_TRUE(button);
  ComPtr<IHtmlElementCollection> siblings;
  El(u"wrap")->get_children(&siblings);
  ComPtr<IHtmlElement> first, second;
  // Item 0 must be the new span and item 1 the anchor, because beforebegin puts content in front
  // of the element under the same parent.
  siblings->item(0, &first);
  siblings->item(1, &second);
  EXPECT_TRUE(IsSameObject(first, button));
  EXPECT_TRUE(IsSameObject(second, anchor));
  // The anchor object stays the same object after the insertion.
  EXPECT_TRUE(IsSameObject(El(u"anchor"), anchor));
}

TEST_F(PageMutationTest, FragmentsParseInTheirContext) {
  // A row parsed inside a table body stays a row; in a div it would be
  // dropped by the HTML parser.
  ASSERT_EQ(El(u"r1")->insertAdjacentHTML(u"afterend",
                                          u"<tr id='r2'><td>2</td></tr>"),
            S_OK);
  ComPtr<IHtmlElement> row = El(u"r2");
  ASSERT_TRUE(row);
  Bstr tag;
  row->get_tagName(&tag);
  EXPECT_EQ(Text(tag), "TR");
  ASSERT_EQ(
      El(u"list")->insertAdjacentHTML(u"beforeend", u"<option>b</option>"),
      S_OK);
  int32_t length = 0;
  // The option from the markup plus the inserted one gives a length of 2.
  El(u"list").As<IHtmlSelectElement>()->get_length(&length);
  EXPECT_EQ(length, 2);
}

TEST_F(PageMutationTest, RefusedInsertionsChangeNothing) {
  // Body markup is captured before the refused calls so it can be compared afterwards, which shows
  // that no partial insertion happened.
  Bstr before;
  ComPtr<IHtmlElement> body;
  doc_->get_body(&body);
  body->get_innerHTML(&before);
  static const struct {
    std::u16string_view id;
    const char16_t* where;
  } kCases[] = {
      {u"anchor", u"inside"},    // unknown position
      {u"pic", u"afterbegin"},   // an image takes no content
      {u"field", u"beforeend"},  // nor does an input
  };
  // Every case uses the same fragment and must fail with E_INVALIDARG instead of inserting
  // anything.
  for (const auto& c : kCases) {
    EXPECT_EQ(El(c.id)->insertAdjacentHTML(c.where, u"<b>x</b>"), E_INVALIDARG);
  }
  ComPtr<IHtmlElementCollection> all;
  doc_->get_all(&all);
  ComPtr<IHtmlElement> html;
  // Item 0 of the all collection is the html element here; it has no element parent, so
  // beforebegin on it is refused as well.
  all->item(0, &html);
  EXPECT_EQ(html->insertAdjacentHTML(u"beforebegin", u"<b>x</b>"),
            E_INVALIDARG);
  Bstr after;
  body->get_innerHTML(&after);
  EXPECT_EQ(after, before);
}

TEST_F(PageMutationTest, RemoveChildTakesOnlyChildren) {
  ComPtr<IHtmlElement> wrap = El(u"wrap");
  ComPtr<IHtmlElement> anchor = El(u"anchor");
  ComPtr<IHtmlElement> body;
  doc_->get_body(&body);
  EXPECT_EQ(body->removeChild(anchor.get(), nullptr),
            E_INVALIDARG);  // a grandchild
  ComPtr<IHtmlElement> removed;
  // Removing the anchor from its real parent hands it back through the out parameter as the same
  // object.
  ASSERT_EQ(wrap->removeChild(anchor.get(), &removed), S_OK);
  EXPECT_TRUE(IsSameObject(removed, anchor));
  // Once detached, the element is no longer found by id in the document.
  EXPECT_FALSE(El(u"anchor"));
  ComPtr<IHtmlElement> parent;
  EXPECT_EQ(anchor->get_parentElement(&parent), S_FALSE);
  // The removed element still answers.
  Bstr html;
  anchor->get_outerHTML(&html);
  EXPECT_EQ(Text(html), R"(<p id="anchor">text</p>)");
  // A second removal fails because the anchor is no longer a child of wrap.
  EXPECT_EQ(wrap->removeChild(anchor.get(), nullptr), E_INVALIDARG);
}

TEST_F(PageMutationTest, StyleWritesReachTheStyleAttribute) {
  ComPtr<IHtmlStyle> style;
  ASSERT_EQ(El(u"anchor")->get_style(&style), S_OK);
  // The style attribute text lists declarations in the order they were first written: position,
  // top, margin-top, width, left, display.
  style->setAttribute(u"position", u"absolute");
  style->put_top(u"7px");
  // An integer is written as a pixel length, so 100 becomes "100px"; a string such as "50%" is
  // kept as written.
  style->put_marginTop(Variant(int32_t{100}));
  style->put_width(Variant(u"50%"));
  // posLeft takes a number and sets left; 12.5 reads back as 12.5 and appears as "left: 12.5px" in
  // the attribute.
  style->put_posLeft(12.5);
  style->put_display(u"none");
  Bstr display, margin, width, attr;
  double left = 0;
  style->get_display(&display);
  style->get_marginTop(&margin);
  style->get_width(&width);
  style->get_posLeft(&left);
  EXPECT_EQ(Text(display), "none");
  EXPECT_EQ(Text(margin), "100px");
  EXPECT_EQ(Text(width), "50%");
  EXPECT_DOUBLE_EQ(left, 12.5);
  El(u"anchor")->getAttribute(u"style", &attr);
  EXPECT_EQ(Text(attr),
            "position: absolute; top: 7px; margin-top: 100px; width: 50%; "
            "left: 12.5px; "
            "display: none;");
  // A boolean is neither a number nor a string, so the write is refused with a type mismatch.
  EXPECT_EQ(style->put_height(Variant(true)), DISP_E_TYPEMISMATCH);
}

TEST_F(PageMutationTest, ValuesAndSelectionChangeAsProperties) {
  ComPtr<IHtmlInputElement> field = El(u"field").As<IHtmlInputElement>();
  // Non-ASCII text checks that the value comes back through get_value unchanged.
  ASSERT_EQ(field->put_value(u"홍길동"), S_OK);
  Bstr value, attr;
  field->get_value(&value);
  El(u"field")->getAttribute(u"value", &attr);
  EXPECT_EQ(value.str(), u"홍길동");
  EXPECT_EQ(Text(attr), "start");  // the markup keeps the default value

  ComPtr<IHtmlSelectElement> list = El(u"list").As<IHtmlSelectElement>();
  // The list has a single option, so index 1 is out of range; -1 is accepted and means no
  // selection.
  EXPECT_EQ(list->put_selectedIndex(1), E_INVALIDARG);
  EXPECT_EQ(list->put_selectedIndex(-1), S_OK);
  int32_t index = 0;
  list->get_selectedIndex(&index);
  EXPECT_EQ(index, -1);
}

TEST_F(PageMutationTest, RemovingDisabledEnablesTheControl) {
  doc_ = LoadPage("<button id='b' disabled>go</button>");
  ComPtr<IHtmlButtonElement> button = El(u"b").As<IHtmlButtonElement>();
  bool disabled = false;
  button->get_disabled(&disabled);
  EXPECT_TRUE(disabled);
  bool removed = false;
  // removeAttribute reports through its out parameter whether the attribute existed: true the
  // first time, false on the repeat.
  El(u"b")->removeAttribute(u"disabled", &removed);
  EXPECT_TRUE(removed);
  // The property follows the attribute, so the same button object reports enabled without being
  // fetched again.
  button->get_disabled(&disabled);
  EXPECT_FALSE(disabled);
  El(u"b")->removeAttribute(u"disabled", &removed);
  EXPECT_FALSE(removed);
}

class PropertyChangeTest : public PageMutationTest {
 protected:
  void SetUp() override {
    PageMutationTest::SetUp();
    // Every PropertyChangeTest registers one recording sink with the document; Advise must return
    // a nonzero cookie, which Unadvise takes later.
    sink_ = MakeComObject<RecordingDocumentSink>();
    ASSERT_EQ(doc_->Advise(sink_.get(), &cookie_), S_OK);
    EXPECT_NE(cookie_, 0u);
  }
  ComPtr<RecordingDocumentSink> sink_;
  uint32_t cookie_ = 0;
};

TEST_F(PropertyChangeTest, ChangeIsNotifiedByTheNextPump) {
  El(u"field").As<IHtmlInputElement>()->put_value(u"x");
  // Queued, not delivered inside the call that made the change.
  EXPECT_TRUE(sink_->log.empty());
  PumpMessages(loop_);
  // One pump delivers the queued change with type propertychange, source field and property value.
  EXPECT_EQ(sink_->log,
            std::vector<std::string>({"propertychange:field:value"}));
}

TEST_F(PropertyChangeTest, EveryKindOfChangeIsNotified) {
  ComPtr<IHtmlStyle> style;
  El(u"anchor")->get_style(&style);
  // Five kinds of change are made in this order, and they arrive in the same order after one pump.
  style->put_display(u"none");
  El(u"anchor")->insertAdjacentHTML(u"afterbegin", u"<b>x</b>");
  El(u"anchor")->setAttribute(u"Title", u"t");
  El(u"wrap")->removeChild(El(u"anchor").get(), nullptr);
  El(u"list").As<IHtmlSelectElement>()->put_selectedIndex(0);
  PumpMessages(loop_);
  // The attribute written as "Title" is reported in lower case; removing the anchor is reported on
  // its parent wrap as an innerHTML change, while the earlier anchor entries still carry the
  // anchor's id.
  EXPECT_EQ(sink_->log, std::vector<std::string>({
                            "propertychange:anchor:style.display",
                            "propertychange:anchor:innerHTML",
                            "propertychange:anchor:title",
                            "propertychange:wrap:innerHTML",
                            "propertychange:list:selectedIndex",
                        }));
}

TEST_F(PropertyChangeTest, UnadvisedSinkHearsNothingMore) {
  El(u"field").As<IHtmlInputElement>()->put_value(u"x");
  // Unadvising before the pump drops the change queued for this sink, and a cookie that has been
  // used once is refused afterwards.
  ASSERT_EQ(doc_->Unadvise(cookie_), S_OK);
  PumpMessages(loop_);
  EXPECT_TRUE(sink_->log.empty());
  EXPECT_EQ(doc_->Unadvise(cookie_), E_INVALIDARG);
}

TEST_F(PropertyChangeTest, ChangesMadeByTheSinkArriveInTheSamePump) {
  // A sink that reacts to a change by changing the page again (as the
  // start-button placement does) sees its own change before the pump ends.
  struct Reacting : ComClass<Reacting, IHtmlDocumentEvents> {
    ComPtr<IHtmlElement> target;
    int calls = 0;
    void onpropertychange(IHtmlEventObj*) override {
      // Only the first notification changes the page; changing it on every notification would
      // queue a new change each time, and the pump would never end.
      if (++calls == 1) target->setAttribute(u"data-placed", u"1");
    }
    void onmouseover(IHtmlEventObj*) override {}
    void onmouseout(IHtmlEventObj*) override {}
  };
  auto reacting = MakeComObject<Reacting>();
  reacting->target = El(u"anchor");
  uint32_t cookie = 0;
  doc_->Advise(reacting.get(), &cookie);
  El(u"field").As<IHtmlInputElement>()->put_value(u"x");
  PumpMessages(loop_);
  // The two calls are the value change on field and the notification for the attribute the sink
  // set itself, both delivered in the same pump; the recording sink sees both as well.
  EXPECT_EQ(reacting->calls, 2);
  EXPECT_EQ(sink_->log.size(), 2u);
  // Nothing remains queued once PumpMessages returns.
  EXPECT_FALSE(loop_.RunPending());
}

TEST_F(PropertyChangeTest, MouseTransitionsCarrySourceAndPositions) {
  // The six numbers are client x and y, screen x and y, and offset x and y, in the order the test
  // reads them back.
  MousePosition position{10, 20, 110, 220, 3, 4};
  // Moving from anchor to field queues mouseout on anchor and then mouseover on field; neither has
  // a property name, hence the empty last field in each entry.
  tab_.MoveMouse(El(u"anchor").get(), El(u"field").get(), position);
  EXPECT_TRUE(sink_->log.empty());
  PumpMessages(loop_);
  ASSERT_EQ(sink_->log,
            std::vector<std::string>({"mouseout:anchor:", "mouseover:field:"}));
  // events[1] is the mouseover, and its fromElement is the element the mouse left.
  IHtmlEventObj* over = sink_->events[1].get();
  ComPtr<IHtmlElement> from;
  over->get_fromElement(&from);
  EXPECT_TRUE(IsSameObject(from, El(u"anchor")));
  int32_t x = 0, y = 0, sx = 0, sy = 0, ox = 0, oy = 0;
  over->get_clientX(&x);
  over->get_clientY(&y);
  over->get_screenX(&sx);
  over->get_screenY(&sy);
  over->get_offsetX(&ox);
  over->get_offsetY(&oy);
  EXPECT_EQ(std::vector<int32_t>({x, y, sx, sy, ox, oy}),
            std::vector<int32_t>({10, 20, 110, 220, 3, 4}));
}

}  // namespace
}  // namespace corvane
