/*
 * Tests the document event handler inside an in-memory tab driven by a virtual clock and message
 * loop. The fixture fills a site table, loads four fictional pages, and attaches a fresh handler
 * to each page's document. FakeHost and RecordingAddon record, in order, what the handler asks of
 * its add-on object. Page changes and mouse moves reach the handler only when the loop is pumped.
 * The cases cover the page step for each kind of site, which toast Detach closes, which changes
 * re-run the step, and how the panel follows the mouse.
 */
#include "signin/signin_document_handler.h"

#include <string>
#include <vector>

#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/page/memory_element.h"
#include "platform/testing/page/tab_driver.h"
#include "signin/site_table_data.h"
#include "signin/vey_script_test_support.h"

namespace corvane {
namespace {

using vey::CDocumentEventHandler;
using vey_test::RecordingAddon;

// Records what the handler asks of its add-on object.
class FakeHost : public SigninPageHost {
 public:
  // Each host call is appended as a short string, so a test can compare the whole ordered sequence
  // at once.
  std::vector<std::string> calls;
  Point panel_at;
  // RequestToast returns this. S_OK makes the toast the handler's own (toast_opened), and S_FALSE
  // leaves it not opened.
  HRESULT toast_answer = S_OK;
  bool usage_enabled = true;

  void ExposeScriptObject(IHtmlDocument*) override {
    calls.push_back("expose");
  }
  void ShowStartIcon(IHtmlDocument*, LoginFieldController& c) override {
    calls.push_back(c.HasFields() ? "icon" : "icon without fields");
  }
  // A fixed width, which the expected panel position below is built from.
  int32_t PanelWidth() override { return 148; }
  void ShowPanel(LoginFieldController&, Point at) override {
    panel_at = at;
    calls.push_back("show panel");
  }
  void HidePanel() override { calls.push_back("hide panel"); }
  bool UsageEnabled() override { return usage_enabled; }
  void ReportPanelShown(std::u16string_view channel) override {
    calls.push_back("event 3 " + ToUtf8(channel));
  }
  HRESULT RequestToast(const SiteEntry* entry,
                       std::u16string_view key) override {
    // The key, with " without row" added when the handler passes a null entry.
    calls.push_back("toast " + ToUtf8(key) + (entry ? "" : " without row"));
    return toast_answer;
  }
};

// One page for each kind of row: an inline-icon row, a floating-panel row, the quiet row added by
// the fixture, and a host with no row.
constexpr char16_t kInlinePage[] = u"https://www.fictional-portal-a.com/login";
constexpr char16_t kPanelPage[] = u"https://www.fictional-social.com/";
constexpr char16_t kQuietPage[] = u"https://www.fictional-quiet.com/login";
constexpr char16_t kUnknownPage[] = u"https://www.unknown-site.example/login";

// The "other" paragraph is the element that is neither input; tests use it to change the page and
// to move the mouse off the inputs.
constexpr char kLoginForm[] =
    "<html><body><p id=other>welcome</p><form id=f>"
    "<input type=text name=userid id=uid>"
    "<input type=password name=userpw id=upw></form></body></html>";
constexpr char kSocialForm[] =
    "<html><body><p id=other>welcome</p><form id=f>"
    "<input type=text name=email id=email>"
    "<input type=password name=pass id=pass></form></body></html>";

class SigninDocumentHandlerTest : public ::testing::Test {
 protected:
  SigninDocumentHandlerTest() {
    // The built-in rows go in first, so the quiet row below only adds its own key.
    for (SiteEntry& entry : MakeBuiltinSiteEntries()) {
      sites_.Insert(std::move(entry));
    }
    SiteEntry quiet;
    quiet.channel_code = u"ZZ91000000";
    quiet.url_key = u"fictional-quiet.com";
    quiet.ctg_code = u"91";
    // Setting flags replaces kDefaultSiteFlags, so the panel bit is gone. The quiet page gets the
    // inline icon, and kSiteFlagNoToast stops its toast.
    quiet.flags = kSiteFlagLargeIconLinkClose | kSiteFlagNoToast;
    sites_.Insert(quiet);
    for (const char16_t* page : {kInlinePage, kQuietPage, kUnknownPage}) {
      tab_.AddPage(page, kLoginForm);
    }
    tab_.AddPage(kPanelPage, kSocialForm);
  }
  ~SigninDocumentHandlerTest() override {
    // Detaches before the members are destroyed, so the document drops its connection and the
    // add-on gets its close call while both still exist.
    if (handler_) handler_->Detach();
  }

  // Loads url and attaches a fresh handler to its document.
  void Open(const char16_t* url) {
    // The previous handler must let go of its document before a new page replaces it.
    if (handler_) handler_->Detach();
    ASSERT_TRUE(tab_.Load(url));
    tab_.browser()->get_Document(&document_);
    handler_ = MakeComObject<CDocumentEventHandler>(sites_);
    handler_->Attach(ComPtr<IVeyLumenoBho>(addon_), &host_, document_.get());
    // Returns 1 for every page used here, the unknown one included.
    EXPECT_EQ(handler_->MatchPage(), 1);
    // Cleared so that each test sees only the calls that follow Open.
    host_.calls.clear();
  }
  ComPtr<IHtmlElement> ById(std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document_->getElementById(id, &element);
    return element;
  }
  // Document events are queued on the virtual loop; nothing reaches the handler until this runs.
  void Pump() { PumpMessages(loop_); }
  void Move(IHtmlElement* from, IHtmlElement* to,
            const MousePosition& at = {}) {
    // The driver fires mouseout on `from` and mouseover on `to`; with the default position, no
    // coordinates are given.
    tab_.MoveMouse(from, to, at);
    Pump();
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  TabDriver tab_{loop_};
  SiteTable sites_;
  // Records the calls made on the add-on's script interface, such as ToastPopupClose and
  // DocumentEventHandlerClose.
  ComPtr<RecordingAddon> addon_ = MakeComObject<RecordingAddon>();
  FakeHost host_;
  ComPtr<IHtmlDocument> document_;
  ComPtr<CDocumentEventHandler> handler_;
};

TEST_F(SigninDocumentHandlerTest, PageStepByKindOfSite) {
  static const struct {
    const char16_t* page;
    bool found;
    std::vector<std::string> calls;
  } kCases[] = {
      {kInlinePage, true, {"expose", "icon", "toast fictional-portal-a.com"}},
      {kPanelPage, true, {"expose", "toast fictional-social.com"}},
      {kQuietPage, true, {"expose", "icon"}},
      {kUnknownPage, false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.page));
    Open(c.page);
    EXPECT_EQ(handler_->PageStep(), c.found);
    EXPECT_EQ(host_.calls, c.calls);
    // A toast is opened only when it was requested and answered S_OK: the inline page (three
    // calls) and the panel page. The quiet and unknown pages never request one.
    EXPECT_EQ(handler_->toast_opened(),
              c.calls.size() == 3 || c.page == std::u16string(kPanelPage));
  }
}

TEST_F(SigninDocumentHandlerTest, DetachClosesOnlyTheToastItOpened) {
  Open(kInlinePage);
  host_.toast_answer = S_FALSE;  // refused: not this handler's toast
  ASSERT_TRUE(handler_->PageStep());
  EXPECT_FALSE(handler_->toast_opened());
  handler_->Detach();
  // The refused toast is not closed; only the page-close call reaches the add-on.
  EXPECT_EQ(addon_->calls,
            std::vector<std::string>{"DocumentEventHandlerClose doc"});
  EXPECT_FALSE(handler_->attached());

  addon_->calls.clear();
  Open(kInlinePage);
  host_.toast_answer = S_OK;
  ASSERT_TRUE(handler_->PageStep());
  handler_->Detach();
  EXPECT_EQ(addon_->calls,
            (std::vector<std::string>{"ToastPopupClose",
                                      "DocumentEventHandlerClose doc"}));
  // Already detached; clearing the pointer keeps the fixture's destructor from calling Detach a
  // second time.
  handler_ = nullptr;
}

TEST_F(SigninDocumentHandlerTest, PageChangesRunThePageStepButNotOwnIconMoves) {
  Open(kInlinePage);
  // An attribute change on an unrelated element is enough to trigger a page step.
  ASSERT_TRUE(ById(u"other")->setAttribute(u"title", u"x") == S_OK);
  Pump();
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"expose", "icon",
                                      "toast fictional-portal-a.com"}));

  // The icon block and whatever is inside it change as the icon is placed
  // and moved: no new page step, so no endless round of moves.
  ComPtr<IHtmlElement> form = ById(u"f");
  ASSERT_EQ(
      form->insertAdjacentHTML(
          u"afterbegin", u"<div id=jov_start_button><img id=start_img></div>"),
      S_OK);
  Pump();  // the form's own change runs one step
  host_.calls.clear();
  ComPtr<IHtmlStyle> style;
  ASSERT_EQ(ById(u"jov_start_button")->get_style(&style), S_OK);
  // Both this move and the change inside the block below must pass without a page step.
  style->put_posLeft(10);
  ById(u"start_img")->setAttribute(u"alt", u"x");
  Pump();
  EXPECT_TRUE(host_.calls.empty());

  // An unknown site's changes do nothing.
  Open(kUnknownPage);
  // With no row for the page, a change produces no host call.
  ById(u"other")->setAttribute(u"title", u"y");
  Pump();
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(SigninDocumentHandlerTest, PanelFollowsTheMouseOverTheLoginInputs) {
  Open(kPanelPage);
  // Gives each input a fixed box, so the handler's inside-the-fields test has geometry to check.
  // The width and height are taken from the rectangle.
  auto geometry = [this](const char16_t* id, PageRect rect) {
    ElementGeometry g;
    g.offset_width = rect.right - rect.left;
    g.offset_height = rect.bottom - rect.top;
    g.client_rect = rect;
    static_cast<CMemoryElement*>(ById(id).get())->SetGeometry(g);
  };
  geometry(u"email", {10, 10, 210, 40});
  geometry(u"pass", {10, 50, 210, 80});
  ComPtr<IHtmlElement> email = ById(u"email"), pass = ById(u"pass"),
                       other = ById(u"other");

  // Over the id input: the search restricted to it finds both inputs, the
  // panel goes next to the input (no offsets on this row), event 3 once.
  MousePosition at{20, 20, 520, 420, 10, 10};
  // The first coordinate pair (20, 20) lies strictly inside the email box set above.
  Move(nullptr, email.get(), at);
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"event 3 ZZ09000000", "show panel"}));
  EXPECT_TRUE(handler_->controller().HasFields());
  // x = 520 - 10 + (200 - 148 + 95), y = 420 - 10 + (30 - 6)
  EXPECT_EQ(host_.panel_at, (Point{657, 434}));

  // On to the password input, the mouse inside it: no hide, no second
  // report.
  host_.calls.clear();
  // (20, 60) lies inside the password box, so leaving the id input does not hide the panel.
  Move(email.get(), pass.get(), {20, 60, 520, 460, 10, 10});
  EXPECT_EQ(host_.calls, std::vector<std::string>{"show panel"});

  // Off the inputs: hidden on the way out and again over the other element.
  host_.calls.clear();
  // (300, 300) is outside both boxes, so both the mouseout and the mouseover hide the panel.
  Move(pass.get(), other.get(), {300, 300, 800, 700, 1, 1});
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"hide panel", "hide panel"}));

  // Back over the id input: shown again, still no second report.
  host_.calls.clear();
  // The channel was already reported on this page, so no second event 3 is sent.
  Move(other.get(), email.get(), at);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"show panel"});
}

TEST_F(SigninDocumentHandlerTest, InlineSitesAndDisabledStatisticsIgnoreHover) {
  Open(kInlinePage);
  // An inline site's row has no panel bit, so hovering causes nothing.
  Move(nullptr, ById(u"uid").get());
  EXPECT_TRUE(host_.calls.empty());

  Open(kPanelPage);
  // With statistics off, the panel still shows, but no event 3 is sent.
  host_.usage_enabled = false;
  Move(nullptr, ById(u"pass").get());
  EXPECT_EQ(host_.calls, std::vector<std::string>{"show panel"});
}

}  // namespace
}  // namespace corvane
