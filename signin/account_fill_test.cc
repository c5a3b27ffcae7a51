/*
 * Exercises the fill in a simulated browser: a virtual clock and message loop, in-memory windows
 * with a browser window tree, and a tab that loads HTML pages. The fixture loads the built-in site
 * table plus a test row, opens a page and lets a new LoginFieldController find its inputs. It
 * records page events through PageEventLog, and records the key messages that reach the document
 * window through a message hook. Tests check values, focus, event order, key messages with their
 * timestamps and the page's form submissions. Keystroke mode is stepped by advancing the clock in
 * 50 ms steps.
 */
#include "signin/account_fill.h"

#include <memory>
#include <string>
#include <vector>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/page/memory_browser.h"
#include "platform/memory/page/memory_page.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"
#include "signin/account_fill_test_support.h"
#include "signin/handle_window.h"
#include "signin/site_table_data.h"

namespace corvane {
namespace {

// A made-up site the tests give rows of their own.
constexpr char16_t kCaseKey[] = u"fictional-fillcase.com";
constexpr char16_t kCaseUrl[] = u"https://www.fictional-fillcase.com/login";

constexpr char16_t kUser[] = u"kim.minsu";
constexpr char16_t kPassword[] = u"s3cret-Pw";

// A login form with the controls of each case after the two inputs.
std::string LoginPage(const std::string& controls,
                      const std::string& after_form = "") {
  // Every page built here has the id input "uid" and the password input "upw" inside form "f". The
  // case's controls follow them in the form, and after_form goes after the form but still inside
  // the body.
  return "<html><body><form id='f' action='/signin'>"
         "<input type='text' id='uid' name='userid'>"
         "<input type='password' id='upw' name='passwd'>" +
         controls + "</form>" + after_form + "</body></html>";
}

std::string Describe(const Message& m) {
  // Formats one key message as kind:wparam:lparam@time, with lparam in hex; a space key-up with
  // lparam 0xC0390001 at 50 ms prints "up:32:C0390001@50".
  std::string name = m.message == WM_KEYDOWN ? "down"
                     : m.message == WM_CHAR  ? "char"
                                             : "up";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s:%u:%X@%lld", name.c_str(),
                static_cast<unsigned>(m.wparam),
                static_cast<unsigned>(static_cast<uint32_t>(m.lparam)),
                static_cast<long long>(m.time));
  return buffer;
}

class AccountFillTest : public ::testing::Test {
 protected:
  AccountFillTest() {
    // The built-in rows are loaded so that pages of built-in sites match their own rows; AddRow
    // puts the test site's row into the same table.
    for (SiteEntry& entry : MakeBuiltinSiteEntries()) {
      table_.Insert(std::move(entry));
    }
    tree_.RouteKeysTo(tab_.browser());
    // The hook sees each message as it is taken from the queue. Only key messages addressed to the
    // document window are recorded, and kCallNext lets them go on to the page.
    wm_.SetGetMessageHook([this](Message& m) {
      if (m.hwnd == tree_.document_window() &&
          (m.message == WM_KEYDOWN || m.message == WM_CHAR ||
           m.message == WM_KEYUP)) {
        if (!keys_.empty()) keys_ += ' ';
        keys_ += Describe(m);
      }
      return HookChain::kCallNext;
    });
  }

  // A row of the test site (replacing the previous one).
  void AddRow(uint32_t flags, std::u16string submit_attr = {},
              std::u16string submit_value = {}, std::u16string key = kCaseKey) {
    SiteEntry row;
    // Every test row shares one channel code and category; only the key, flags and submit
    // attribute and value vary by case.
    row.channel_code = u"ZZ90000000";
    row.url_key = std::move(key);
    row.ctg_code = u"90";
    row.flags = flags;
    row.submit_attr = std::move(submit_attr);
    row.submit_value = std::move(submit_value);
    table_.Insert(std::move(row));
  }

  // Loads the page, matches it and searches its login inputs with a new
  // controller; records the page's events from then on.
  ComPtr<IHtmlDocument> Open(std::u16string_view url, const std::string& html) {
    tab_.AddPage(std::u16string(url), html);
    EXPECT_TRUE(tab_.Load(url));
    ComPtr<IHtmlDocument> document;
    tab_.browser()->get_Document(&document);
    controller_ = std::make_unique<LoginFieldController>(table_);
    // MatchPage must answer 1 for the page to count as a known site. The event log is attached
    // after the field search, so only what the fill does is recorded.
    EXPECT_EQ(controller_->MatchPage(document.get()), 1);
    controller_->FindLoginFields(document.get(), nullptr, nullptr);
    events_->Attach(document.get(),
                    {u"click", u"focus", u"keydown", u"keypress", u"keyup"});
    return document;
  }

  HRESULT Fill(std::u16string_view user = kUser,
               std::u16string_view password = kPassword) {
    // The browser's frame window is passed, so FindDocumentWindow walks down to the real document
    // window.
    return FillAccount(env_, *controller_, tree_.frame(), user, password);
  }

  MemoryPage& page() { return *tab_.memory_browser().page(); }

  std::string Value(std::u16string_view id) {
    ComPtr<IHtmlDocument> document;
    tab_.browser()->get_Document(&document);
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    ComPtr<IHtmlInputElement> input = element.As<IHtmlInputElement>();
    if (!input) return "(none)";
    Bstr value;
    input->get_value(&value);
    return ToUtf8(value.view());
  }

  std::string Focused() {
    ComPtr<IHtmlDocument> document;
    tab_.browser()->get_Document(&document);
    ComPtr<IHtmlElement> active;
    document->get_activeElement(&active);
    if (!active) return "(none)";
    Bstr id;
    active->get_id(&id);
    return ToUtf8(id.view());
  }

  // Returns the recorded key messages and clears them, so each check sees only what arrived since
  // the previous call.
  std::string TakeKeys() { return std::exchange(keys_, std::string()); }

  void Pump() { PumpMessages(loop_); }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  BrowserWindowTree tree_{wm_};
  TabDriver tab_{loop_, ToWindowId(tree_.frame())};
  SiteTable table_;
  std::unique_ptr<LoginFieldController> controller_;
  HandleWindowSlot slot_;
  AccountFillEnvironment env_{wm_, slot_};
  ComPtr<PageEventLog> events_ = MakeComObject<PageEventLog>();
  std::string keys_;
};

TEST_F(AccountFillTest, DocumentWindowIsFoundUnderTheBrowserWindow) {
  // Starting from the frame, the view and then the document window are found.
  EXPECT_EQ(FindDocumentWindow(wm_, tree_.frame()), tree_.document_window());
  // Only direct children count, and the view must come first.
  EXPECT_FALSE(FindDocumentWindow(wm_, tree_.document_window()));
  EXPECT_FALSE(FindDocumentWindow(wm_, tree_.view()));
  EXPECT_FALSE(FindDocumentWindow(wm_, Hwnd{}));
}

// Each row's means of submitting, in normal mode, on a form whose controls
// differ by case. The fill itself clicks and focuses the id input, then the
// password input.
TEST_F(AccountFillTest, RowsSubmitByTheirOwnMeans) {
  const std::string kControls =
      "<a id='link' class='btn-login' data-role='enter' "
      "onclick='go()'>sign in now</a>"
      "<input type='submit' id='go' value='Go'>";
  // Each case gives a name, row flags, the row's submit attribute and value, the controls, the
  // expected key messages, the clicks after the fill's own, and the form submissions; the case
  // names state which submit path the flags select. In the image case two images share the login
  // alt text and only the first is clicked.
  static const struct {
    const char* name;
    uint32_t flags;
    const char16_t* submit_attr;
    const char16_t* submit_value;
    std::string controls;
    const char* keys;    // key messages the document window got
    const char* clicks;  // click events after the fill's own
    size_t submissions;
  } kCases[] = {
      {"enter as character", 0x4, u"", u"", kControls, "char:13:0@0",
       "click:go", 1},
      // The message loop's translation step adds the character: the page
      // submits as it does for a person's Enter.
      {"enter as key-down", 0x404, u"", u"", kControls, "down:13:0@0",
       "click:go", 1},
      {"no submit", 0x1004, u"", u"", kControls, "", "", 0},
      {"no submit wins over the control", 0x1204, u"", u"", kControls, "", "",
       0},
      {"control of submit type", 0x204, u"", u"", kControls, "", "click:go", 1},
      {"control by id", 0x204, u"id", u"link", kControls, "", "click:link", 0},
      {"control by class", 0x204, u"class", u"btn-login", kControls, "",
       "click:link", 0},
      {"control by onclick text", 0x204, u"onclick", u"now", kControls, "",
       "click:link", 0},
      {"control by another attribute", 0x204, u"data-role", u"enter", kControls,
       "", "click:link", 0},
      {"unmatched attribute falls back to the submit type", 0x204, u"id",
       u"nothing-here", kControls, "", "click:go", 1},
      {"onclick text needs a handler", 0x204, u"onclick", u"now",
       "<span id='plain'>sign in now</span><input type='submit' id='go'>", "",
       "click:go", 1},
      {"image marked as login", 0x204, u"", u"",
       "<img id='pic' alt='로그인'><img id='pic2' alt='로그인'>", "",
       "click:pic", 0},
      {"nothing to click submits the form", 0x204, u"", u"",
       "<span>no control</span>", "", "", 1},
  };
  // The row is replaced and the page reopened for each case, so every case starts with a fresh
  // page and controller.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AddRow(c.flags, c.submit_attr, c.submit_value);
    Open(kCaseUrl, LoginPage(c.controls));
    ASSERT_TRUE(controller_->HasFields());
    page().submissions().clear();
    TakeKeys();

    EXPECT_EQ(Fill(), S_OK);
    Pump();
    std::string events = events_->Take();
    const std::string fill_events = "click:uid focus:uid click:upw focus:upw";
    // rfind with position 0 checks that the events begin with the fill's own clicks and focus in
    // normal-mode order; that prefix is then removed.
    ASSERT_EQ(events.rfind(fill_events, 0), 0u) << events;
    events.erase(0, fill_events.size());
    // Only the clicks after the fill; key events are checked by message.
    std::string clicks;
    // Takes each "click:" token up to the next space; a click at the very end runs to the end of
    // the string.
    for (size_t at = events.find("click:"); at != std::string::npos;
         at = events.find("click:", at + 1)) {
      if (!clicks.empty()) clicks += ' ';
      clicks += events.substr(at, events.find(' ', at) - at);
    }
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(TakeKeys(), c.keys);
    // Clicking the link does not submit the form, while clicking the submit input does; hence 0
    // submissions for link cases and 1 for the "go" cases. The last case submits through the form
    // with no click.
    EXPECT_EQ(page().submissions().size(), c.submissions);
    EXPECT_EQ(Value(u"uid"), "kim.minsu");
    EXPECT_EQ(Value(u"upw"), "s3cret-Pw");
  }
}

TEST_F(AccountFillTest, EnterAsKeyDownReachesTheFocusedPasswordInput) {
  AddRow(0x404);
  Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
  page().submissions().clear();
  Fill();
  Pump();
  const std::string events = events_->Take();
  // Enter sent as a key-down still produces keydown, then keypress, on the password input, because
  // normal mode left focus there.
  EXPECT_NE(events.find("keydown:upw:13 keypress:upw:13"), std::string::npos)
      << events;
  EXPECT_EQ(page().submissions().size(), 1u);
}

TEST_F(AccountFillTest, DisabledSubmitControlIsEnabledAndClicked) {
  AddRow(0x204, u"id", u"go");
  ComPtr<IHtmlDocument> document =
      Open(kCaseUrl, LoginPage("<input type='submit' id='go' disabled>"));
  // No Pump is needed: the control loses "disabled" and is clicked inside FillAccount itself.
  Fill();
  ComPtr<IHtmlElement> go;
  document->getElementById(u"go", &go);
  Bstr disabled;
  go->getAttribute(u"disabled", &disabled);
  EXPECT_TRUE(disabled.is_null());
  EXPECT_EQ(page().submissions().size(), 1u);
}

TEST_F(AccountFillTest, SubmitLooksInTheBodyWhenTheFormHasNoControl) {
  // In the first two cases the inputs sit in no form, so only the body is searched and a click
  // submits nothing. In the third the form has no control, so the button after the form is
  // clicked, again with no submission. Submit returns 1 in every case, even when nothing is
  // clicked.
  static const struct {
    const char* name;
    std::string html;
    const char* clicks;
    size_t submissions;
  } kCases[] = {
      {"inputs outside any form, button in the body",
       "<html><body><div><input type='text' id='uid' name='userid'>"
       "<input type='password' id='upw' name='passwd'></div>"
       "<button type='submit' id='b'>Go</button></body></html>",
       "click:b", 0},
      {"inputs outside any form, nothing to click",
       "<html><body><div><input type='text' id='uid' name='userid'>"
       "<input type='password' id='upw' name='passwd'></div></body></html>",
       "", 0},
      {"form without a control, button after it",
       LoginPage("", "<input type='submit' id='outside'>"), "click:outside", 0},
  };
  AddRow(0x204);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(kCaseUrl, c.html);
    ASSERT_TRUE(controller_->HasFields());
    page().submissions().clear();
    events_->Take();
    EXPECT_EQ(Submit(*controller_), 1);
    EXPECT_EQ(events_->Take(), c.clicks);
    EXPECT_EQ(page().submissions().size(), c.submissions);
  }
}

TEST_F(AccountFillTest, SubmitNeedsTheIdInputAndItsDocument) {
  AddRow(0x204);
  // The page has a submit control but no login inputs, so the id element is missing and Submit
  // stops at 0 before searching.
  Open(kCaseUrl, "<html><body><input type='submit' id='go'></body></html>");
  EXPECT_FALSE(controller_->HasFields());
  EXPECT_EQ(Submit(*controller_), 0);
  EXPECT_EQ(page().submissions().size(), 0u);
}

// Keystroke mode: the id is typed at once, the rest follows on the
// keystroke window's three ticks, 50 ms apart.
TEST_F(AccountFillTest, KeystrokeModeRunsOverThreeTicks) {
  AddRow(0x804);
  Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
  page().submissions().clear();
  EXPECT_EQ(Fill(), S_OK);
  // The keystroke window is hidden, unparented and not active, so creating it leaves the page's
  // focus where the fill put it.
  const Hwnd window = slot_.current();
  ASSERT_TRUE(window);
  EXPECT_FALSE(wm_.IsWindowVisible(window));
  EXPECT_FALSE(wm_.GetParent(window));
  EXPECT_NE(wm_.GetActiveWindow(), window);
  // Focus and the id value are set synchronously; the posted keys wait for Pump.
  EXPECT_EQ(Focused(), "uid");
  EXPECT_EQ(Value(u"upw"), "");
  Pump();
  // Spaces typed into the id input; nothing else yet. The message loop's
  // translation step makes a space of the key-down, and the posted
  // character message types another, as on the browser's own platform.
  EXPECT_EQ(TakeKeys(), "down:32:390001@0 char:32:390001@0 up:32:C0390001@0");
  EXPECT_EQ(Value(u"uid"), "kim.minsu  ");
  EXPECT_EQ(Value(u"upw"), "");
  events_->Take();

  // Ticks come 50 ms apart, starting 50 ms after the fill: at 49 ms nothing has run, and one more
  // millisecond runs tick 0.
  clock_.Advance(49);
  EXPECT_EQ(TakeKeys(), "");
  EXPECT_EQ(events_->Take(), "");

  clock_.Advance(1);  // tick 0: the password input gets a space
  EXPECT_EQ(Focused(), "upw");
  EXPECT_EQ(TakeKeys(), "down:32:0@50 char:32:0@50 up:32:0@50");
  EXPECT_EQ(Value(u"upw"), "  ");
  EXPECT_EQ(page().submissions().size(), 0u);
  events_->Take();

  clock_.Advance(50);  // tick 1: both values again
  EXPECT_EQ(Value(u"uid"), "kim.minsu");
  EXPECT_EQ(Value(u"upw"), "s3cret-Pw");
  // Tick 1 clicks and focuses upw, but focus already sits there after tick 0, so only the click
  // shows as an event.
  EXPECT_EQ(events_->Take(), "click:upw");  // focus stayed on it
  EXPECT_EQ(TakeKeys(), "");
  EXPECT_EQ(page().submissions().size(), 0u);
  EXPECT_TRUE(wm_.IsWindow(window));

  clock_.Advance(50);  // tick 2: Enter
  EXPECT_EQ(TakeKeys(), "char:13:0@150");
  EXPECT_EQ(page().submissions().size(), 1u);
  // After tick 2 the window is gone and the slot empty; the extra 1000 ms shows that no further
  // tick follows.
  EXPECT_FALSE(wm_.IsWindow(window));
  EXPECT_FALSE(slot_.current());

  clock_.Advance(1000);
  EXPECT_EQ(TakeKeys(), "");
  EXPECT_EQ(page().submissions().size(), 1u);
}

TEST_F(AccountFillTest, KeystrokeModeKeepsTheRowsSubmitChoice) {
  static const struct {
    uint32_t flags;
    const char* last_keys;
    size_t submissions;
  } kCases[] = {
      {0x804, "char:13:0@150", 1},
      {0xC04, "down:13:0@150", 1},
      {0x1804, "", 0},
      {0xA04, "", 1},  // the submit control is clicked
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.flags);
    // The fill's ticks fall at start+50, +100 and +150. Advancing 100 runs ticks 0 and 1, whose
    // keys are discarded, and the next 50 runs tick 2 alone.
    clock_.Advance(1000);
    AddRow(c.flags);
    Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
    page().submissions().clear();
    const int64_t start = clock_.NowMs();
    Fill();
    clock_.Advance(100);
    TakeKeys();
    clock_.Advance(50);
    std::string keys = TakeKeys();
    // Tick 2's absolute timestamp start+150 is rewritten to "@150", so the expected strings do not
    // depend on the start time; an empty keys string stays empty.
    const std::string at = "@" + std::to_string(start + 150);
    if (auto p = keys.find(at); p != std::string::npos) {
      keys.replace(p, at.size(), "@150");
    }
    EXPECT_EQ(keys, c.last_keys);
    EXPECT_EQ(page().submissions().size(), c.submissions);
    EXPECT_EQ(Value(u"upw"), "s3cret-Pw");
  }
}

TEST_F(AccountFillTest, SecondKeystrokeFillReplacesTheFirstWindow) {
  AddRow(0x804);
  Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
  page().submissions().clear();
  // The first fill at 0 ms would tick at 50, 100 and 150. The second, at 20 ms, replaces its
  // window, so only ticks at 70, 120 and 170 run and Enter appears once, at 170.
  Fill(u"first-user", u"first-pw");
  const Hwnd first = slot_.current();
  clock_.Advance(20);
  Fill(u"second-user", u"second-pw");
  const Hwnd second = slot_.current();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(wm_.IsWindow(first));
  TakeKeys();

  clock_.Advance(300);
  // One Enter, on the second window's third tick.
  const std::string keys = TakeKeys();
  EXPECT_EQ(keys.find("char:13:0@150"), std::string::npos) << keys;
  EXPECT_NE(keys.find("char:13:0@170"), std::string::npos) << keys;
  EXPECT_EQ(page().submissions().size(), 1u);
  EXPECT_EQ(Value(u"uid"), "second-user");
  EXPECT_EQ(Value(u"upw"), "second-pw");
  EXPECT_FALSE(wm_.IsWindow(second));
}

TEST_F(AccountFillTest, KeystrokeWindowOutlivesItsControllerSafely) {
  AddRow(0x804);
  Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
  page().submissions().clear();
  Fill();
  // The window's target holds its own references to the inputs and the document, so the ticks
  // still fill and submit after the controller is destroyed.
  controller_.reset();  // the page's handler went away
  clock_.Advance(150);
  EXPECT_EQ(Value(u"upw"), "s3cret-Pw");
  EXPECT_EQ(page().submissions().size(), 1u);
  EXPECT_FALSE(slot_.current());
}

TEST_F(AccountFillTest, MissingInputsSkipOnlyTheirSteps) {
  // The page has no login inputs: nothing is filled, the row's Enter is
  // still posted.
  AddRow(0x4);
  Open(kCaseUrl, "<html><body><p>nothing</p></body></html>");
  EXPECT_FALSE(controller_->HasFields());
  EXPECT_EQ(Fill(), S_OK);
  Pump();
  // With no inputs found nothing is filled, but the row's Enter is still posted; its keypress
  // reaches an element without an id.
  EXPECT_EQ(TakeKeys(), "char:13:0@0");
  EXPECT_EQ(events_->Take(), "keypress::13");

  // A target with the id input alone: keystroke step 1 needs both.
  Open(kCaseUrl, LoginPage(""));
  // The target is built from the controller and then stripped of its password input. The id value
  // is set beforehand, so an unchanged "typed" shows that step 1 returned early.
  AccountFillTarget target = AccountFillTarget::Of(*controller_);
  target.pw_input = nullptr;
  target.pw_element = nullptr;
  target.id_input->put_value(u"typed");
  KeystrokeStep(wm_, target, tree_.document_window(), kUser, kPassword, 1);
  EXPECT_EQ(Value(u"uid"), "typed");
  EXPECT_EQ(Value(u"upw"), "");
}

TEST_F(AccountFillTest, WithoutDocumentWindowValuesAreSetAndNothingPosted) {
  AddRow(0x4);
  Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
  page().submissions().clear();
  // tree_.view() has no view-class child, so no document window is found. The values are still
  // set, but no Enter is posted and the page is not submitted.
  EXPECT_EQ(FillAccount(env_, *controller_, tree_.view(), kUser, kPassword),
            S_OK);
  Pump();
  EXPECT_EQ(TakeKeys(), "");
  EXPECT_EQ(page().submissions().size(), 0u);
  EXPECT_EQ(Value(u"uid"), "kim.minsu");
  EXPECT_EQ(Value(u"upw"), "s3cret-Pw");
}

TEST_F(AccountFillTest, PageWithoutRowIsFilledButNotSubmitted) {
  // The fallback domain counts as a known site without a row.
  // (An address without a path does not match the pattern.)
  const std::u16string url = u"http://" + std::u16string(FallbackDomain());
  Open(url, LoginPage("<input type='submit' id='go'>"));
  ASSERT_TRUE(controller_->matched());
  ASSERT_EQ(controller_->entry(), nullptr);
  page().submissions().clear();
  // The controller matched the page but has no row, so SubmitAfterFill returns before posting
  // Enter.
  Fill();
  Pump();
  EXPECT_EQ(Value(u"uid"), "kim.minsu");
  EXPECT_EQ(TakeKeys(), "");
  EXPECT_EQ(page().submissions().size(), 0u);
}

TEST_F(AccountFillTest, PasswordGoesOnlyIntoTheInputsValue) {
  AddRow(0x804);
  ComPtr<IHtmlDocument> document =
      Open(kCaseUrl, LoginPage("<input type='submit' id='go'>"));
  Fill();
  // After the three ticks the password is in the input's value, yet the body's markup does not
  // contain it and no script was run.
  clock_.Advance(150);
  ASSERT_EQ(Value(u"upw"), "s3cret-Pw");
  ComPtr<IHtmlElement> body;
  document->get_body(&body);
  Bstr markup;
  body->get_outerHTML(&markup);
  EXPECT_EQ(ToUtf8(markup.view()).find("s3cret"), std::string::npos);
  EXPECT_TRUE(page().scripts().empty());
}

// Gift-card payment pages of the built-in rows: the card number and PIN
// inputs are the row's pair; the fill is the same.
TEST_F(AccountFillTest, PaymentRowsFillCardNumberAndPin) {
  static const struct {
    const char16_t* url;
    const char* html;
    const char16_t* card;
    const char16_t* pin;
  } kCases[] = {
      {u"https://pg.fictional-paygate.co.kr/culture/certifybranch.jsp",
       "<form><input type='text' id='cash_id'>"
       "<input type='password' id='cash_passwd'></form>",
       u"cash_id", u"cash_passwd"},
      {u"https://billing.fictional-gameportal-h.com/pay/charge.nhn",
       "<form id='form_11A'><input type='text' id='login' name='login'>"
       "<input type='password' id='pass' name='pass'></form>"
       "<form id='form_11C'><input type='text' name='cultureId' id='c1'>"
       "<input type='password' name='culturePasswd' id='c2'></form>",
       u"c1", u"c2"},
      {u"https://billing.fictional-gameportal-m.com/cash/payment/main.aspx",
       "<div id='other'><input type='text' id='userid'>"
       "<input type='password' id='userpw'></div>"
       "<div id='divCulture'><input type='text' id='txtCultureLoginID'>"
       "<input type='password' id='txtCultureLoginPWD'></div>",
       u"txtCultureLoginID", u"txtCultureLoginPWD"},
      {u"https://trade.fictional-itemtrade-b.co.kr/cooperation/cultureland/"
       u"danal/start.euc",
       "<form><input type='text' name='USERID' id='u'>"
       "<input type='password' name='USERPWD' id='p'></form>",
       u"u", u"p"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.url));
    // On some pages another input pair comes before the card pair; the checks show that the row's
    // pair, not the first pair, gets the values.
    Open(c.url, std::string("<html><body>") + c.html + "</body></html>");
    ASSERT_TRUE(controller_->HasFields());
    ASSERT_EQ(controller_->entry()->channel_code, u"ZZ22000000");
    TakeKeys();
    Fill(u"4180-1234-5678-9012", u"987654");
    Pump();
    EXPECT_EQ(Value(c.card), "4180-1234-5678-9012");
    EXPECT_EQ(Value(c.pin), "987654");
    // Enter is posted as a character, stamped with the clock's current time.
    EXPECT_EQ(TakeKeys(), "char:13:0@" + std::to_string(clock_.NowMs()));
  }
}

TEST_F(AccountFillTest, AfterFillTouchesTheSitesThatNeedIt) {
  // Portal B's login service host comes from a channel-list row.
  AddRow(0x4, u"", u"", kPortalBLoginServiceHost);
  const std::string kLabelled =
      "<form><div><label id='l1'>id</label>"
      "<input type='text' id='uid' name='userid'></div>"
      "<div><label id='l2'>pw</label>"
      "<input type='password' id='upw' name='passwd'></div>"
      "<span id='PASSDM' name='PASSDM'>*</span>"
      "<span id='PASSWD' name='PASSWD' style='display:none'>x</span></form>";
  // Every case loads the same labelled form: each input is the second child of a div whose first
  // child is a label, and PASSWD starts hidden by its inline style.
  static const struct {
    const char* name;
    std::u16string host;
    const char* events;  // after the fill's own
    const char* hidden;  // ids of the elements with display none
    const char* inline_shown;
  } kCases[] = {
      {"portal C", u"www.fictional-portal-c.co.kr", "", "PASSDM", "PASSWD"},
      {"portal B login service", kPortalBLoginServiceHost, "", "l1 l2 PASSWD",
       ""},
      {"portal B", u"www.fictional-portal-b.com",
       "click:uid focus:uid click:upw focus:upw", "PASSWD", ""},
      {"item-trading site B", u"www.fictional-itemtrade-b.co.kr",
       "click:uid focus:uid click:upw focus:upw", "PASSWD", ""},
      {"game portal M", u"www.fictional-gameportal-m.com",
       "click:uid focus:uid click:upw focus:upw", "PASSWD", ""},
      {"game portal N", u"www.fictional-gameportal-n.com",
       "click:uid focus:uid click:upw focus:upw", "PASSWD", ""},
      {"site I", u"www.fictional-shopticket-i.com",
       "click:uid focus:uid click:upw focus:upw", "PASSWD", ""},
      {"another site", u"www.fictional-market-2.com", "", "PASSWD", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ComPtr<IHtmlDocument> document =
        Open(u"https://" + c.host + u"/login",
             "<html><body>" + kLabelled + "</body></html>");
    ASSERT_TRUE(controller_->HasFields());
    AfterFill(*controller_);
    // Only AfterFill runs here, with no fill before it, so events appear only for the sites that
    // get clicks and focus.
    EXPECT_EQ(events_->Take(), c.events);
    std::string hidden, shown;
    // Collects the ids whose display reads "none" or "inline"; any other display is ignored.
    for (const char16_t* id :
         {u"l1", u"uid", u"l2", u"upw", u"PASSDM", u"PASSWD"}) {
      ComPtr<IHtmlElement> element;
      document->getElementById(id, &element);
      ComPtr<IHtmlStyle> style;
      element->get_style(&style);
      Bstr display;
      style->get_display(&display);
      std::string* list = display.view() == u"none"     ? &hidden
                          : display.view() == u"inline" ? &shown
                                                        : nullptr;
      if (!list) continue;
      if (!list->empty()) *list += ' ';
      *list += ToUtf8(id);
    }
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(shown, c.inline_shown);
  }
}

TEST_F(AccountFillTest, PrepareSiteRunsTheScriptOnPortalAOnly) {
  static const struct {
    const char16_t* url;
    bool runs;
  } kCases[] = {
      {u"https://www.fictional-portal-a.com/login", true},
      {u"https://login.fictional-portal-a.com/sub/form", true},
      {u"https://www.fictional-portal-b.com/login", false},
      {u"https://www.unknown-fictional-site.com/", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.url));
    tab_.AddPage(c.url, LoginPage(""));
    ASSERT_TRUE(tab_.Load(c.url));
    ComPtr<IHtmlDocument> document;
    tab_.browser()->get_Document(&document);
    // Each URL gets its own page and a fresh controller; only the match is done, with no field
    // search.
    LoginFieldController controller(table_);
    controller.MatchPage(document.get());
    PrepareSite(controller, document.get());
    const auto& scripts = page().scripts();
    if (c.runs) {
      ASSERT_EQ(scripts.size(), 1u);
      EXPECT_EQ(ToUtf8(scripts[0].code), "try{useHtml();}catch(e){}");
      EXPECT_EQ(ToUtf8(scripts[0].language), "javascript");
    } else {
      EXPECT_TRUE(scripts.empty());
    }
  }
}

TEST(AccountFillKeysTest, DomainKeysOfTheBuiltinRows) {
  static const struct {
    const char16_t* code;
    const char16_t* key;
  } kCases[] = {
      {u"ZZ01000000", u"fictional-portal-a.com"},
      {u"ZZ02000000", u"fictional-portal-b.com"},
      {u"ZZ03000000", u"fictional-portal-c.co.kr"},
      {u"ZZ13000000", u"fictional-shopticket-i.com"},
      {u"ZZ22000000", u""},  // payment pages only: every key has a path
      {u"ZZ99000000", u""},
  };
  // Codes whose built-in keys all carry a path, and unknown codes, give an empty view.
  for (const auto& c : kCases) {
    EXPECT_EQ(BuiltinDomainKey(c.code), std::u16string_view(c.key))
        << ToUtf8(c.code);
  }
  // The login service host is portal B's, and no built-in key.
  const std::u16string host = kPortalBLoginServiceHost;
  const std::u16string domain =
      u"." + std::u16string(BuiltinDomainKey(u"ZZ02000000"));
  // The login service host ends with "." plus portal B's domain key, yet no built-in row uses the
  // host itself as its url_key.
  EXPECT_EQ(host.compare(host.size() - domain.size(), domain.size(), domain),
            0);
  for (const SiteEntry& row : MakeBuiltinSiteEntries()) {
    EXPECT_NE(row.url_key, host);
  }
}

// The slot keeps one keystroke window per process, across tab threads:
// a window of another thread is closed through its own queue.
TEST(HandleWindowSlotTest, NewWindowClosesTheOtherThreadsWindow) {
  VirtualClock clock;
  // Two message loops share one clock and one slot, standing for two tab threads in one process.
  VirtualMessageLoop loop_a(clock);
  VirtualMessageLoop loop_b(clock);
  MemoryWindowSystem desktop_a(loop_a);
  MemoryWindowSystem desktop_b(loop_b);
  HandleWindowSlot slot;
  const Hwnd a =
      CHandleWindow::Create(desktop_a.windows(), slot, {}, Hwnd{}, u"u", u"p");
  ASSERT_TRUE(a);
  EXPECT_EQ(slot.current(), a);
  const Hwnd b =
      CHandleWindow::Create(desktop_b.windows(), slot, {}, Hwnd{}, u"u", u"p");
  ASSERT_TRUE(b);
  EXPECT_EQ(slot.current(), b);
  // A's thread has not run yet: its window is still there.
  EXPECT_TRUE(desktop_a.windows().IsWindow(a));
  PumpMessages(loop_a);
  EXPECT_FALSE(desktop_a.windows().IsWindow(a));
  EXPECT_EQ(slot.current(), b);  // a's going does not clear b
  // After 150 ms, b has run its three ticks, destroyed itself and cleared the slot.
  clock.Advance(150);
  EXPECT_FALSE(desktop_b.windows().IsWindow(b));
  EXPECT_FALSE(slot.current());
}

}  // namespace
}  // namespace corvane
