// The browser side: event order of a page with frames, frames' own
// documents and browsers, navigation requests, browser settings, and the
// window's published objects and scripts.
#include <string>
#include <vector>

#include "platform/memory/page/memory_window.h"
#include "platform/memory/page/page_test_support.h"

namespace corvane {
namespace {

using page_test::PageTest;
using page_test::RecordingBrowserSink;

// The fixture sets up four pages. The top page holds frame a, which nests frame c, and frame b, so
// one load covers both nested and sibling frames. The recording sink is advised before any test
// step, so its log starts at the first navigation.
class PageBrowserTest : public PageTest {
 protected:
  void SetUp() override {
    sink_ = MakeComObject<RecordingBrowserSink>(tab_.browser());
    ASSERT_EQ(tab_.browser()->Advise(sink_.get(), &cookie_), S_OK);
    tab_.AddPage(
        u"http://top.example.test/",
        R"(<body><iframe id="a" name="fa" src="http://a.example.test/"></iframe>
                    <iframe id="b" src="http://b.example.test/"></iframe></body>)");
    tab_.AddPage(
        u"http://a.example.test/",
        R"(<body><p id="in-a">A</p><iframe id="c" src="http://c.example.test/">
                    </iframe></body>)");
    tab_.AddPage(u"http://b.example.test/",
                 R"(<body><p id="in-b">B</p></body>)");
    tab_.AddPage(u"http://c.example.test/",
                 R"(<body><p id="in-c">C</p></body>)");
  }
  // The sink keeps the browsers it saw; the browser keeps the sink until it
  // is unadvised. Break that cycle.
  void TearDown() override { tab_.browser()->Unadvise(cookie_); }
  // Gives null if the browser has no document; the HRESULT is ignored.
  ComPtr<IHtmlDocument> TopDocument() {
    ComPtr<IHtmlDocument> doc;
    tab_.browser()->get_Document(&doc);
    return doc;
  }
  // Gives null when the frame has no content window, as for a cancelled frame or one of a page
  // that was left.
  static ComPtr<IHtmlDocument> FrameDocument(IHtmlElement* frame) {
    ComPtr<IHtmlWindow> window;
    ComPtr<IHtmlElement> keep(frame);
    keep.As<IHtmlIFrameElement>()->get_contentWindow(&window);
    ComPtr<IHtmlDocument> doc;
    if (window) window->get_document(&doc);
    return doc;
  }

  ComPtr<RecordingBrowserSink> sink_;
  uint32_t cookie_ = 0;
};

// Frames load depth-first in document order, and a frame's document completes only after its own
// nested frames. So c completes before a, b starts only once a is done, and DownloadComplete comes
// just before the top DocumentComplete.
TEST_F(PageBrowserTest, PageWithFramesFiresEventsInBrowserOrder) {
  ASSERT_TRUE(tab_.Load(u"http://top.example.test/"));
  EXPECT_EQ(sink_->log, std::vector<std::string>({
                            "BeforeNavigate2:top:http://top.example.test/",
                            "NavigateComplete2:top:http://top.example.test/",
                            "BeforeNavigate2:frame:http://a.example.test/",
                            "NavigateComplete2:frame:http://a.example.test/",
                            "BeforeNavigate2:frame:http://c.example.test/",
                            "NavigateComplete2:frame:http://c.example.test/",
                            "DocumentComplete:frame:http://c.example.test/",
                            "DocumentComplete:frame:http://a.example.test/",
                            "BeforeNavigate2:frame:http://b.example.test/",
                            "NavigateComplete2:frame:http://b.example.test/",
                            "DocumentComplete:frame:http://b.example.test/",
                            "DownloadComplete",
                            "DocumentComplete:top:http://top.example.test/",
                        }));
}

// Each frame gets its own document, its own browser and its own window id, and its elements cannot
// be found from the top document.
TEST_F(PageBrowserTest, FramesHaveTheirOwnBrowsersAndDocuments) {
  ASSERT_TRUE(tab_.Load(u"http://top.example.test/"));
  ComPtr<IHtmlDocument> top = TopDocument();
  ComPtr<IHtmlElement> frame_a = ById(top.get(), u"a");
  ComPtr<IHtmlDocument> doc_a = FrameDocument(frame_a.get());
  ASSERT_TRUE(doc_a);
  EXPECT_FALSE(IsSameObject(doc_a, top));
  EXPECT_TRUE(ById(doc_a.get(), u"in-a"));
  EXPECT_FALSE(
      ById(top.get(), u"in-a"));  // frames' elements stay in their document
  Bstr url;
  doc_a->get_URL(&url);
  EXPECT_EQ(Text(url), "http://a.example.test/");
  // The browser an event names for frame a is the frame's browser, and its
  // document is the one the frame element shows.
  ComPtr<IWebBrowser> frame_browser = TabDriver::FrameBrowser(frame_a.get());
  // Index 2 is the browser named by the third logged event, BeforeNavigate2 for frame a.
  EXPECT_TRUE(IsSameObject(sink_->browsers[2], frame_browser));
  EXPECT_FALSE(IsSameObject(frame_browser, tab_.browser()));
  ComPtr<IHtmlDocument> from_browser;
  frame_browser->get_Document(&from_browser);
  EXPECT_TRUE(IsSameObject(from_browser, doc_a));
  // The nested frame.
  ComPtr<IHtmlDocument> doc_c = FrameDocument(ById(doc_a.get(), u"c").get());
  ASSERT_TRUE(doc_c);
  EXPECT_TRUE(ById(doc_c.get(), u"in-c"));
  WindowId top_window = 0, frame_window = 0;
  tab_.browser()->get_HWND(&top_window);
  frame_browser->get_HWND(&frame_window);
  EXPECT_NE(top_window, frame_window);
}

// Watch notes only the top browser's NavigateComplete2 and DocumentComplete, plus
// DownloadComplete. The browser is expected to be busy with an interactive document at
// NavigateComplete2, and idle with a complete document by DownloadComplete.
TEST_F(PageBrowserTest, BusyAndReadyStateDuringTheLoad) {
  struct Watch : ComClass<Watch, IWebBrowserEvents> {
    ComPtr<IWebBrowser> top;
    std::vector<std::string> seen;
    void Note(const char* name) {
      bool busy = false;
      top->get_Busy(&busy);
      ComPtr<IHtmlDocument> doc;
      Bstr state;
      // readyState is read only when get_Document answers S_OK; otherwise the state stays empty.
      if (top->get_Document(&doc) == S_OK) doc->get_readyState(&state);
      seen.push_back(std::string(name) + (busy ? ":busy:" : ":idle:") +
                     ToUtf8(state.view()));
    }
    void BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                         bool*) override {}
    void NavigateComplete2(IWebBrowser* b, const Variant&) override {
      if (IsSameObject(b, top.get())) Note("nav");
    }
    void DocumentComplete(IWebBrowser* b, const Variant&) override {
      if (IsSameObject(b, top.get())) Note("doc");
    }
    void DownloadComplete() override { Note("download"); }
    void WindowStateChanged(uint32_t, uint32_t) override {}
    void OnQuit() override {}
    void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                       bool*) override {}
    void WindowClosing(bool, bool*) override {}
  };
  auto watch = MakeComObject<Watch>();
  watch->top = tab_.browser();
  uint32_t cookie = 0;
  tab_.browser()->Advise(watch.get(), &cookie);
  tab_.Load(u"http://top.example.test/");
  // Unadvised at once, because the watcher holds the browser and the browser holds the watcher
  // while it is advised.
  tab_.browser()->Unadvise(cookie);
  EXPECT_EQ(watch->seen, std::vector<std::string>({"nav:busy:interactive",
                                                   "download:idle:complete",
                                                   "doc:idle:complete"}));
}

// cancel_url makes the sink cancel frame b's navigation, which leaves that frame without a
// document. A URL with no page added then fails, logging only BeforeNavigate2 and NavigateError,
// and the page shown before it stays.
TEST_F(PageBrowserTest, CancelledOrUnknownNavigationsLoadNothing) {
  sink_->cancel_url = u"http://b.example.test/";
  ASSERT_TRUE(tab_.Load(u"http://top.example.test/"));
  ComPtr<IHtmlDocument> frame_b =
      FrameDocument(ById(TopDocument().get(), u"b").get());
  EXPECT_FALSE(frame_b);
  sink_->log.clear();
  EXPECT_FALSE(tab_.Load(u"http://missing.example.test/"));
  EXPECT_EQ(sink_->log, std::vector<std::string>({
                            "BeforeNavigate2:top:http://missing.example.test/",
                            "NavigateError:top:http://missing.example.test/",
                        }));
  // The previous page is still shown.
  Bstr url;
  TopDocument()->get_URL(&url);
  EXPECT_EQ(Text(url), "http://top.example.test/");
}

// Navigate2 only queues the navigation and marks the browser busy. CompleteNavigation performs it
// and hands the post data to the sink, and a second call finds nothing pending. The empty URL is
// rejected without being queued, so exactly one navigation is recorded.
TEST_F(PageBrowserTest, Navigate2IsRecordedAndCompletedByTheDriver) {
  ComPtr<IWebBrowser> browser = tab_.browser();
  ASSERT_EQ(browser->Navigate2(u"http://b.example.test/", Bstr(u"a=1&b=2")),
            S_OK);
  bool busy = false;
  browser->get_Busy(&busy);
  EXPECT_TRUE(busy);
  EXPECT_EQ(browser->Navigate2(u"", Bstr()), E_INVALIDARG);
  ASSERT_TRUE(tab_.CompleteNavigation());
  EXPECT_EQ(Text(sink_->last_post_data), "a=1&b=2");
  EXPECT_EQ(sink_->log.back(), "DocumentComplete:top:http://b.example.test/");
  EXPECT_FALSE(tab_.CompleteNavigation());
  ASSERT_EQ(tab_.memory_browser().navigations().size(), 1u);
}

// The size and flag setters read back as written. Zoom is set to 125 and then to 100, after which
// the out Variant holds 100. The zoom command with option 0 and no output is rejected with
// E_INVALIDARG, and another command id answers E_NOTIMPL.
TEST_F(PageBrowserTest, BrowserSettingsAndZoom) {
  ComPtr<IWebBrowser> browser = tab_.browser();
  browser->put_Width(398);
  browser->put_Height(166);
  browser->put_Visible(true);
  browser->put_Silent(true);
  int32_t width = 0, height = 0;
  bool visible = false, silent = false;
  browser->get_Width(&width);
  browser->get_Height(&height);
  browser->get_Visible(&visible);
  browser->get_Silent(&silent);
  EXPECT_EQ(width, 398);
  EXPECT_EQ(height, 166);
  EXPECT_TRUE(visible && silent);
  Variant zoom;
  ASSERT_EQ(browser->ExecWB(kOleCmdIdOpticalZoom, kOleCmdExecOptDoDefault,
                            Variant(int32_t{125}), &zoom),
            S_OK);
  ASSERT_EQ(browser->ExecWB(kOleCmdIdOpticalZoom, kOleCmdExecOptDoDefault,
                            Variant(int32_t{100}), &zoom),
            S_OK);
  EXPECT_EQ(zoom.AsI4(), 100);
  EXPECT_EQ(
      browser->ExecWB(kOleCmdIdOpticalZoom, 0, Variant(int32_t{0}), nullptr),
      E_INVALIDARG);
  EXPECT_EQ(browser->ExecWB(22, 0, Variant(), nullptr), E_NOTIMPL);
}

// The first close goes through. With cancel_closing set, the sink cancels the second, so
// CloseWindow returns false and both attempts are logged. OnQuit appears once. Unadvising the same
// cookie a second time answers E_INVALIDARG, so the Unadvise in TearDown has nothing left to do.
TEST_F(PageBrowserTest, WindowEventsReachTheSink) {
  tab_.ChangeWindowState(1);
  tab_.ChangeWindowState(3);
  EXPECT_TRUE(tab_.CloseWindow());
  sink_->cancel_closing = true;
  EXPECT_FALSE(tab_.CloseWindow());
  tab_.browser()->Quit();
  EXPECT_TRUE(tab_.memory_browser().quit_called());
  ASSERT_EQ(tab_.browser()->Unadvise(cookie_), S_OK);
  tab_.QuitBrowser();
  EXPECT_EQ(sink_->log, std::vector<std::string>(
                            {"WindowStateChanged:1", "WindowStateChanged:3",
                             "WindowClosing", "WindowClosing", "OnQuit"}));
  EXPECT_EQ(tab_.browser()->Unadvise(cookie_), E_INVALIDARG);
}

// Publishing one name twice keeps a single expando whose value is the later object. A null
// document or an empty name gives S_FALSE. Expandos belong to each page, so frame b's window does
// not see the name.
TEST_F(PageBrowserTest, PublishingANameTwiceLeavesOneProperty) {
  // A minimal IDispatch with no members, used only as a published value whose identity is checked.
  struct Script : ComClass<Script, IDispatch> {
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
      return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                   Variant*) override {
      return S_OK;
    }
  };
  ASSERT_TRUE(tab_.Load(u"http://top.example.test/"));
  ComPtr<IHtmlDocument> doc = TopDocument();
  auto first = MakeComObject<Script>();
  auto second = MakeComObject<Script>();
  EXPECT_EQ(
      PublishScriptObject(doc.get(), u"kyxbho", ComPtr<IDispatch>(first.get())),
      S_OK);
  EXPECT_EQ(PublishScriptObject(doc.get(), u"kyxbho",
                                ComPtr<IDispatch>(second.get())),
            S_OK);
  ComPtr<IHtmlWindow> window;
  doc->get_parentWindow(&window);
  // AsMemoryWindow reaches the page behind the window, so the expando list can be inspected
  // directly.
  const auto& expandos = AsMemoryWindow(window.get())->page().expandos();
  ASSERT_EQ(expandos.size(), 1u);
  // Page script reads the global name and finds the last object.
  ComPtr<IDispatchEx> ex = window.As<IDispatchEx>();
  DISPID id = 0;
  // With flags 0 the lookup ignores case and does not ensure, so an unpublished name answers
  // DISP_E_UNKNOWNNAME instead of being created.
  ASSERT_EQ(ex->GetDispID(u"kyxbho", 0, &id), S_OK);
  Variant value;
  ASSERT_EQ(ex->Invoke(id, DISPATCH_PROPERTYGET, {}, &value), S_OK);
  EXPECT_TRUE(IsSameObject(value.AsDispatch(), second));
  EXPECT_EQ(ex->GetDispID(u"dralobho", 0, &id), DISP_E_UNKNOWNNAME);
  // Failure cases answer S_FALSE.
  EXPECT_EQ(
      PublishScriptObject(nullptr, u"kyxbho", ComPtr<IDispatch>(first.get())),
      S_FALSE);
  EXPECT_EQ(PublishScriptObject(doc.get(), u"", ComPtr<IDispatch>(first.get())),
            S_FALSE);
  // A frame's window has its own properties.
  ComPtr<IHtmlDocument> frame_doc = FrameDocument(ById(doc.get(), u"b").get());
  ComPtr<IHtmlWindow> frame_window;
  frame_doc->get_parentWindow(&frame_window);
  EXPECT_EQ(frame_window.As<IDispatchEx>()->GetDispID(u"kyxbho", 0, &id),
            DISP_E_UNKNOWNNAME);
}

// Only the javascript call is recorded; the vbscript call is rejected and leaves no record.
TEST_F(PageBrowserTest, ExecScriptIsRecorded) {
  ASSERT_TRUE(tab_.Load(u"http://top.example.test/"));
  ComPtr<IHtmlWindow> window;
  TopDocument()->get_parentWindow(&window);
  EXPECT_EQ(
      window->execScript(u"try{useHtml();}catch(e){}", u"javascript", nullptr),
      S_OK);
  EXPECT_EQ(window->execScript(u"x", u"vbscript", nullptr), E_INVALIDARG);
  const auto& scripts = AsMemoryWindow(window.get())->page().scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].code, u"try{useHtml();}catch(e){}");
}

// After another page is loaded, the old document still answers from its own page with its URL and
// elements. Its frames were unloaded, though, so frame a no longer has a content document.
TEST_F(PageBrowserTest, ObjectsOfALeftPageStayUsable) {
  ASSERT_TRUE(tab_.Load(u"http://top.example.test/"));
  ComPtr<IHtmlDocument> old_doc = TopDocument();
  ComPtr<IHtmlElement> old_frame = ById(old_doc.get(), u"a");
  ASSERT_TRUE(tab_.Load(u"http://c.example.test/"));
  EXPECT_FALSE(IsSameObject(TopDocument(), old_doc));
  Bstr url;
  EXPECT_EQ(old_doc->get_URL(&url), S_OK);
  EXPECT_EQ(Text(url), "http://top.example.test/");
  EXPECT_TRUE(ById(old_doc.get(), u"a"));
  EXPECT_FALSE(
      FrameDocument(old_frame.get()));  // the left page's frames are gone
}

}  // namespace
}  // namespace corvane
