// Events in pages: capture and bubble, click behaviour, focus, fired and
// dispatched events (with and without IDocumentEvent), and keystrokes.
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/page/memory_page.h"
#include "platform/memory/page/page_test_support.h"

namespace corvane {
namespace {

using page_test::Log;
using page_test::PageTest;
using page_test::RecordingListener;

// The form "f" wraps the div "box", which holds every control, so events from a control pass box
// and then the form on their way to the document. r1 starts checked. "send" has no type and acts
// as a submit button, while "plain" is type button. The link has an inline onclick and the span
// has none.
constexpr char kPage[] = R"(<html><body>
<form id="f" action="/login"><div id="box">
  <input id="user" name="user"><input id="pw" type="password">
  <input id="keep" type="checkbox">
  <input id="r1" type="radio" name="g" checked><input id="r2" type="radio" name="g">
  <button id="send">send</button><button id="plain" type="button">x</button>
</div></form>
<a id="link" href="#" onclick="go(); return false;">go</a><span id="quiet">q</span>
</body></html>)";

// SetUp loads the page with options_, so a subclass must change options_ before calling this
// SetUp. log_ is shared with every listener, which append entries to it.
class PageEventsTest : public PageTest {
 protected:
  void SetUp() override { doc_ = LoadPage(kPage, options_); }
  ComPtr<IHtmlElement> El(std::u16string_view id) {
    return ById(doc_.get(), id);
  }
  // Each listener logs under its label. In the expected logs the last field reads as the DOM event
  // phase: 1 capturing, 2 at target, 3 bubbling.
  void Listen(IEventTarget* target, std::u16string_view type,
              const std::string& label, bool capture,
              std::function<void(IDomEvent*)> action = nullptr) {
    auto listener =
        MakeComObject<RecordingListener>(log_, label, std::move(action));
    ASSERT_EQ(target->addEventListener(type, listener.get(), capture), S_OK);
  }
  void Listen(std::u16string_view id, std::u16string_view type,
              const std::string& label, bool capture,
              std::function<void(IDomEvent*)> action = nullptr) {
    Listen(El(id).As<IEventTarget>().get(), type, label, capture,
           std::move(action));
  }
  bool Checked(std::u16string_view id) {
    bool checked = false;
    El(id).As<IHtmlInputElement>()->get_checked(&checked);
    return checked;
  }
  // The page's record of sent forms. A test sees whether a form was submitted only through this
  // list.
  std::vector<FormSubmission>& Submissions() {
    return tab_.memory_browser().page()->submissions();
  }

  DocumentOptions options_;
  ComPtr<IHtmlDocument> doc_;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

TEST_F(PageEventsTest, CaptureRunsDownThenBubbleRunsUp) {
  Listen(doc_.As<IEventTarget>().get(), u"change", "doc", true);
  Listen(doc_.As<IEventTarget>().get(), u"change", "doc", false);
  Listen(u"f", u"change", "form", true);
  Listen(u"f", u"change", "form", false);
  Listen(u"box", u"change", "box", false);
  Listen(u"user", u"change", "user", false);
  Listen(u"user", u"change", "user", true);
  ASSERT_EQ(
      FireHtmlEvent(doc_.get(), El(u"user").get(), u"change", true, false),
      S_OK);
  // Capture runs from the document down to the form, both listeners on the target run at phase 2,
  // then bubbling climbs box, form, document. Box has no capture listener, so it logs only on the
  // way up.
  EXPECT_EQ(*log_, Log({"doc:change:1", "form:change:1", "user:change:2",
                        "user:change:2", "box:change:3", "form:change:3",
                        "doc:change:3"}));
}

TEST_F(PageEventsTest, NonBubblingEventStopsAtTarget) {
  Listen(u"f", u"change", "form", true);
  Listen(u"f", u"change", "form", false);
  Listen(u"user", u"change", "user", false);
  // With the fourth argument false the event does not bubble. The form's capture listener still
  // runs; only the upward pass is skipped.
  FireHtmlEvent(doc_.get(), El(u"user").get(), u"change", false, false);
  EXPECT_EQ(*log_, Log({"form:change:1", "user:change:2"}));
}

TEST_F(PageEventsTest, StopPropagationEndsTheDispatch) {
  Listen(u"box", u"keyup", "box", true,
         [](IDomEvent* e) { e->stopPropagation(); });
  Listen(u"user", u"keyup", "user", false);
  Listen(u"f", u"keyup", "form", false);
  // The capture listener on box stops propagation, so neither the target's listener nor the form's
  // bubble listener runs.
  FireHtmlEvent(nullptr, El(u"user").get(), u"keyup", true, true);
  EXPECT_EQ(*log_, Log({"box:keyup:1"}));
}

TEST_F(PageEventsTest, ListenerAddedTwiceRunsOnce) {
  auto listener = MakeComObject<RecordingListener>(log_, "l");
  ComPtr<IEventTarget> target = El(u"user").As<IEventTarget>();
  target->addEventListener(u"input", listener.get(), false);
  // The second add repeats the same type, listener and capture flag, so it is not counted. A
  // single remove then leaves no registration.
  target->addEventListener(u"input", listener.get(), false);
  FireHtmlEvent(doc_.get(), El(u"user").get(), u"input", true, false);
  EXPECT_EQ(log_->size(), 1u);
  target->removeEventListener(u"input", listener.get(), false);
  FireHtmlEvent(doc_.get(), El(u"user").get(), u"input", true, false);
  EXPECT_EQ(log_->size(), 1u);
}

TEST_F(PageEventsTest, DispatchNeedsAnInitialisedEvent) {
  ComPtr<IDomEvent> event;
  ASSERT_EQ(doc_.As<IDocumentEvent>()->createEvent(u"HTMLEvents", &event),
            S_OK);
  ComPtr<IEventTarget> target = El(u"user").As<IEventTarget>();
  // A fresh event from createEvent has no type yet, and dispatching it is refused with
  // E_INVALIDARG.
  EXPECT_EQ(target->dispatchEvent(event.get(), nullptr), E_INVALIDARG);
  event->initEvent(u"change", true, true);
  Listen(u"user", u"change", "user", false,
         [](IDomEvent* e) { e->preventDefault(); });
  bool not_cancelled = true;
  EXPECT_EQ(target->dispatchEvent(event.get(), &not_cancelled), S_OK);
  // The event was initialised as cancelable and a listener called preventDefault, so dispatch
  // reports false.
  EXPECT_FALSE(not_cancelled);
  ComPtr<IEventTarget> event_target;
  event->get_target(&event_target);
  EXPECT_TRUE(IsSameObject(event_target, El(u"user")));
  ComPtr<IDomEvent> other;
  // An unknown event module name is refused with E_INVALIDARG.
  EXPECT_EQ(doc_.As<IDocumentEvent>()->createEvent(u"Bogus", &other),
            E_INVALIDARG);
}

TEST_F(PageEventsTest, CheckboxClickTogglesAndCancelRevertsIt) {
  Listen(u"keep", u"change", "keep", false);
  El(u"keep")->click();
  EXPECT_TRUE(Checked(u"keep"));
  El(u"keep")->click();
  EXPECT_FALSE(Checked(u"keep"));
  // Each click toggles the box and fires change at the target. Trace: false, then true, then
  // false.
  EXPECT_EQ(*log_, Log({"keep:change:2", "keep:change:2"}));
  // A handler that cancels the click sees the new state, then it reverts.
  bool seen = false;
  // The third click toggles false to true. The handler sees true and cancels, and the box returns
  // to false.
  Listen(u"keep", u"click", "click", false, [&](IDomEvent* e) {
    seen = Checked(u"keep");
    e->preventDefault();
  });
  El(u"keep")->click();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(Checked(u"keep"));
}

TEST_F(PageEventsTest, RadioClickSelectsOneOfTheGroup) {
  EXPECT_TRUE(Checked(u"r1"));
  El(u"r2")->click();
  EXPECT_FALSE(Checked(u"r1"));
  EXPECT_TRUE(Checked(u"r2"));
  // Setting checked directly, without a click, still clears the other radio of group "g".
  El(u"r1").As<IHtmlInputElement>()->put_checked(true);
  EXPECT_FALSE(Checked(u"r2"));
  // Cancelled: the earlier choice comes back.
  Listen(u"r2", u"click", "r2", false,
         [](IDomEvent* e) { e->preventDefault(); });
  // A cancelled click on r2 restores the earlier choice, r1.
  El(u"r2")->click();
  EXPECT_TRUE(Checked(u"r1"));
  EXPECT_FALSE(Checked(u"r2"));
}

TEST_F(PageEventsTest, SubmitControlSubmitsItsForm) {
  Listen(u"f", u"submit", "form", false);
  // "plain" has type button, so its click sends nothing.
  El(u"plain")->click();
  EXPECT_TRUE(Submissions().empty());
  El(u"send")->click();
  ASSERT_EQ(Submissions().size(), 1u);
  // Wrap maps the stored form back to its COM element, which must be the same object as "f". The
  // action is recorded as written in the page.
  EXPECT_TRUE(IsSameObject(
      tab_.memory_browser().page()->Wrap(Submissions()[0].form.get()),
      El(u"f")));
  EXPECT_EQ(Text(Bstr(Submissions()[0].action)), "/login");
  EXPECT_EQ(*log_, Log({"form:submit:2"}));
}

TEST_F(PageEventsTest, CancelledSubmitEventKeepsTheFormUnsent) {
  Listen(u"f", u"submit", "form", false,
         [](IDomEvent* e) { e->preventDefault(); });
  El(u"send")->click();
  EXPECT_TRUE(Submissions().empty());
  // form.submit() sends without a submit event.
  El(u"f").As<IHtmlFormElement>()->submit();
  EXPECT_EQ(Submissions().size(), 1u);
  EXPECT_EQ(log_->size(), 1u);
}

TEST_F(PageEventsTest, DisabledControlIgnoresClicks) {
  // An empty-valued disabled attribute is enough: no click listener runs and nothing is submitted.
  El(u"send")->setAttribute(u"disabled", u"");
  Listen(u"send", u"click", "send", false);
  El(u"send")->click();
  EXPECT_TRUE(log_->empty());
  EXPECT_TRUE(Submissions().empty());
}

TEST_F(PageEventsTest, OnclickHandlerRunsAndIsReported) {
  // Counts Invoke calls made with DISPID_VALUE; a call with any other id adds 0. Name lookup
  // always fails.
  struct Handler : ComClass<Handler, IDispatch> {
    int calls = 0;
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
      return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, uint16_t, std::span<const Variant>,
                   Variant*) override {
      calls += id == DISPID_VALUE;
      return S_OK;
    }
  };
  Variant none;
  El(u"quiet")->get_onclick(&none);
  EXPECT_TRUE(none.is_null());
  // An inline attribute counts as a handler object (its text is kept).
  Variant inline_handler;
  // The link's inline onclick reads back as a dispatch object.
  El(u"link")->get_onclick(&inline_handler);
  EXPECT_TRUE(inline_handler.AsDispatch());
  auto handler = MakeComObject<Handler>();
  El(u"quiet")->put_onclick(Variant(ComPtr<IDispatch>(handler.get())));
  El(u"quiet")->click();
  EXPECT_EQ(handler->calls, 1);
  Variant set;
  El(u"quiet")->get_onclick(&set);
  // The handler set through put_onclick runs once per click and reads back as the same object.
  EXPECT_TRUE(IsSameObject(set.AsDispatch(), handler));
}

TEST_F(PageEventsTest, FocusMovesWithBlurAndFocusEvents) {
  Listen(u"user", u"focus", "user", false);
  Listen(u"user", u"blur", "user", false);
  Listen(u"pw", u"focus", "pw", false);
  Listen(u"f", u"focus", "form", false);  // focus does not bubble
  El(u"user")->focus();
  El(u"pw")->focus();
  // Blurring "pw" leaves no active element, so get_activeElement answers S_FALSE.
  El(u"pw")->blur();
  El(u"pw")->blur();  // not focused any more: nothing
  EXPECT_EQ(*log_, Log({"user:focus:2", "user:blur:2", "pw:focus:2"}));
  ComPtr<IHtmlElement> active;
  EXPECT_EQ(doc_->get_activeElement(&active), S_FALSE);
  El(u"quiet")->focus();  // a plain span takes no focus
  EXPECT_EQ(doc_->get_activeElement(&active), S_FALSE);
}

TEST_F(PageEventsTest, KeystrokesReachTheFocusedField) {
  Listen(u"user", u"keydown", "user", false);
  Listen(u"user", u"keypress", "user", false);
  Listen(u"user", u"keyup", "user", false);
  El(u"user")->focus();
  El(u"user").As<IHtmlInputElement>()->put_value(u"kim");
  // Key-down, char 32 (a space) and key-up for the space key. The third field is passed through
  // unchanged.
  const KeyMessage kSpace[] = {
      {KeyMessage::Kind::kKeyDown, kVkSpace, 0x00390001},
      {KeyMessage::Kind::kChar, 32, 0x00390001},
      {KeyMessage::Kind::kKeyUp, kVkSpace, 0xC0390001}};
  ASSERT_EQ(PostKeystrokes(tab_.browser().get(), kSpace), S_OK);
  EXPECT_TRUE(log_->empty());  // posted: delivered when the tab pumps
  // Posted keystrokes are delivered only when the loop is pumped. Then all three events reach the
  // focused field at the target, and the space is appended to "kim".
  PumpMessages(loop_);
  EXPECT_EQ(*log_, Log({"user:keydown:2", "user:keypress:2", "user:keyup:2"}));
  Bstr value;
  El(u"user").As<IHtmlInputElement>()->get_value(&value);
  EXPECT_EQ(Text(value), "kim ");
}

TEST_F(PageEventsTest, EnterInAFieldSubmitsThroughTheDefaultButton) {
  Listen(u"send", u"click", "send", false);
  El(u"pw")->focus();
  // Enter in the password field reaches the form's default button, "send", which gets a click.
  // That click submits the form once.
  const KeyMessage kEnter[] = {{KeyMessage::Kind::kKeyDown, kVkReturn, 0},
                               {KeyMessage::Kind::kChar, kVkReturn, 0}};
  PostKeystrokes(tab_.browser().get(), kEnter);
  PumpMessages(loop_);
  EXPECT_EQ(*log_, Log({"send:click:2"}));
  EXPECT_EQ(Submissions().size(), 1u);
}

// The options are changed before the base SetUp runs, so the document loads in mode 7 without
// IDocumentEvent.
class OldDocumentEventsTest : public PageEventsTest {
 protected:
  void SetUp() override {
    options_.has_document_event = false;
    options_.document_mode = 7;
    PageEventsTest::SetUp();
  }
};

TEST_F(OldDocumentEventsTest, FireHtmlEventFallsBackToFireEvent) {
  ASSERT_FALSE(doc_.As<IDocumentEvent>());
  Listen(u"user", u"change", "user", false);
  Listen(u"f", u"change", "form", false);
  EXPECT_EQ(
      FireHtmlEvent(doc_.get(), El(u"user").get(), u"change", true, false),
      S_OK);
  // Without IDocumentEvent, FireHtmlEvent still delivers the event at the target and bubbles it to
  // the form.
  EXPECT_EQ(*log_, Log({"user:change:2", "form:change:3"}));
  bool not_cancelled = true;
  Listen(u"pw", u"keydown", "pw", false,
         [](IDomEvent* e) { e->preventDefault(); });
  // fireEvent takes the "on"-prefixed handler name. A listener's preventDefault makes it report
  // false.
  EXPECT_EQ(El(u"pw")->fireEvent(u"onkeydown", &not_cancelled), S_OK);
  EXPECT_FALSE(not_cancelled);
  // The bare event name without "on" is refused with E_INVALIDARG.
  EXPECT_EQ(El(u"pw")->fireEvent(u"keydown", nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace corvane
