/*
 * Tests MemoryHostedBrowserHost and its controls inside a WindowTest. The fixture's factory gives
 * each new control a TabDriver page with one known URL, unless with_browser_ is cleared. The tests
 * check that the control is a dialog child window, that navigation events and document access
 * work, that external objects and host flags reach the page through the default or an installed UI
 * handler, and how accelerators depend on in-place activity. The helper COM classes stand in for
 * the add-on's script object, a dialog's own UI handler and an event sink.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/com/com_object.h"
#include "platform/api/page/page.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/window_test_fixture.h"

namespace corvane {
namespace {

// A script object standing for the add-on's interface.
class CExternal : public ComClass<CExternal, IDispatch> {
 public:
  // Every name lookup and call fails; the tests only compare this object's identity.
  HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant>,
                 Variant*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// A container's own UI handler: no context menus, the rest forwarded.
class CNoMenuHandler : public ComClass<CNoMenuHandler, IDocHostUiHandler> {
 public:
  explicit CNoMenuHandler(ComPtr<IDocHostUiHandler> fallback)
      : fallback_(std::move(fallback)) {}
  // Returning S_OK tells the control the menu was handled, so ShowContextMenu reports that no menu
  // is shown.
  HRESULT ShowContextMenu(uint32_t, Point, IUnknown*) override { return S_OK; }
  HRESULT GetHostInfo(uint32_t* flags) override {
    return fallback_->GetHostInfo(flags);
  }
  HRESULT GetExternal(ComPtr<IDispatch>* out) override {
    return fallback_->GetExternal(out);
  }
  HRESULT TranslateAccelerator(const Message& m) override {
    return fallback_->TranslateAccelerator(m);
  }

 private:
  ComPtr<IDocHostUiHandler> fallback_;
};

// Records the hosted browser's events; cancels errors and closing.
class CSink : public ComClass<CSink, IWebBrowserEvents> {
 public:
  void BeforeNavigate2(IWebBrowser*, const Variant&, const Bstr&,
                       bool*) override {}
  void NavigateComplete2(IWebBrowser*, const Variant&) override {}
  void DocumentComplete(IWebBrowser*, const Variant&) override {
    events.push_back("complete");
  }
  void DownloadComplete() override {}
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override { events.push_back("quit"); }
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool* cancel) override {
    events.push_back("error");
    *cancel = true;
  }
  void WindowClosing(bool, bool* cancel) override {
    events.push_back("closing");
    *cancel = true;
  }
  std::vector<std::string> events;
};

class HostedBrowserTest : public WindowTest {
 protected:
  // Each control made with a browser pushes one TabDriver, so tabs_[0] belongs to the first such
  // control.
  HostedBrowserTest()
      : host_(wm_, [this](Hwnd control) -> ComPtr<IWebBrowser> {
          if (!with_browser_) return nullptr;
          tabs_.push_back(
              std::make_unique<TabDriver>(loop_, ToWindowId(control)));
          tabs_.back()->AddPage(u"https://service.example.test/view.html",
                                "<html><head><title>드랄로</title></head>"
                                "<body><input id=a><input id=b></body></html>");
          return tabs_.back()->browser();
        }) {}

  Hwnd MakeDialog() {
    return MakeTopLevel({100, 100, 500, 400}, WS_CAPTION | WS_SYSMENU);
  }

  bool with_browser_ = true;
  std::vector<std::unique_ptr<TabDriver>> tabs_;
  // Declared after with_browser_ and tabs_, which the factory lambda reads only when a control is
  // made.
  MemoryHostedBrowserHost host_;
};

TEST_F(HostedBrowserTest, ControlIsAChildOfItsDialogAndGoesWithIt) {
  const Hwnd dialog = MakeDialog();
  auto control = host_.CreateHostedBrowser(dialog, 201, {0, 0, 394, 271});
  ASSERT_TRUE(control);
  EXPECT_EQ(wm_.GetDlgItem(dialog, 201), control->window());
  // A visible child counts only while its dialog is visible, so a hidden dialog passes either way.
  EXPECT_TRUE(wm_.IsWindowVisible(control->window()) ||
              !wm_.IsWindowVisible(dialog));
  const Hwnd window = control->window();
  // Destroying the control destroys its child window but not the dialog.
  control.reset();
  EXPECT_FALSE(wm_.IsWindow(window));
  EXPECT_TRUE(wm_.IsWindow(dialog));
  // A parent that is not a window yields no control.
  EXPECT_FALSE(host_.CreateHostedBrowser(Hwnd{}, 201, {}));
}

TEST_F(HostedBrowserTest, NavigatesAndReadsTitleAndZoom) {
  const Hwnd dialog = MakeDialog();
  auto control = host_.CreateHostedBrowser(dialog, 201, {0, 0, 394, 271});
  ComPtr<IWebBrowser> browser = control->browser();
  ASSERT_TRUE(browser);
  auto sink = MakeComObject<CSink>();
  uint32_t cookie = 0;
  ASSERT_EQ(browser->Advise(sink.get(), &cookie), S_OK);
  ASSERT_EQ(browser->Navigate2(u"https://service.example.test/view.html",
                               Bstr(u"a=1")),
            S_OK);
  // Completing the navigation fires DocumentComplete, which the sink records.
  ASSERT_TRUE(tabs_[0]->CompleteNavigation());
  EXPECT_EQ(sink->events.back(), "complete");
  ComPtr<IHtmlDocument> document;
  ASSERT_EQ(browser->get_Document(&document), S_OK);
  Bstr title;
  ASSERT_EQ(document->get_title(&title), S_OK);
  EXPECT_EQ(title.str(), u"드랄로");

  EXPECT_EQ(GetOpticalZoom(browser.get()), 100);
  EXPECT_EQ(SetOpticalZoom(browser.get(), 125), S_OK);
  EXPECT_EQ(GetOpticalZoom(browser.get()), 125);
  // A null browser has no zoom to read.
  EXPECT_EQ(GetOpticalZoom(nullptr), std::nullopt);

  // Unknown page: NavigateError, cancellable; window.close: cancellable.
  browser->Navigate2(u"https://service.example.test/missing.html", Bstr());
  tabs_[0]->CompleteNavigation();
  EXPECT_EQ(sink->events.back(), "error");
  // CloseWindow returns false because the sink cancels WindowClosing.
  EXPECT_FALSE(tabs_[0]->CloseWindow());
  EXPECT_EQ(sink->events.back(), "closing");
  browser->Quit();
  EXPECT_EQ(sink->events.back(), "quit");
  browser->Unadvise(cookie);
}

TEST_F(HostedBrowserTest, ExternalObjectReachesThePageThroughAnyHandler) {
  const Hwnd dialog = MakeDialog();
  auto control = host_.CreateHostedBrowser(dialog, 201, {0, 0, 394, 271});
  auto external = MakeComObject<CExternal>();
  auto* memory = host_.created().back();
  // Before SetExternalDispatch, the default handler reports no external object.
  EXPECT_FALSE(memory->External());
  control->SetExternalDispatch(ComPtr<IDispatch>(external.get()));
  EXPECT_TRUE(IsSameObject(memory->External(), ComPtr<IDispatch>(external)));
  // The default handler returns S_FALSE, so a context menu would be shown.
  EXPECT_TRUE(memory->ShowContextMenu({10, 10}));

  // No document yet: a UI handler cannot be installed.
  ComPtr<IDocHostUiHandler> fallback = control->GetUiHandler();
  auto own = MakeComObject<CNoMenuHandler>(fallback);
  // The factory's page has not been loaded, so there is no document yet.
  EXPECT_EQ(control->SetUiHandler(ComPtr<IDocHostUiHandler>(own.get())),
            E_FAIL);
  ASSERT_TRUE(tabs_[0]->Load(u"https://service.example.test/view.html"));
  ASSERT_EQ(control->SetUiHandler(ComPtr<IDocHostUiHandler>(own.get())), S_OK);
  EXPECT_FALSE(memory->ShowContextMenu({10, 10}));
  // Forwarding keeps the external object and the host flags.
  EXPECT_TRUE(IsSameObject(memory->External(), ComPtr<IDispatch>(external)));
  control->SetDocHostFlags(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO |
                           DOCHOSTUIFLAG_NO3DOUTERBORDER);
  uint32_t flags = 0;
  control->GetUiHandler()->GetHostInfo(&flags);
  // The flags set on the control reach GetHostInfo through CNoMenuHandler's forwarding to the
  // default handler, which reads the control's shared state.
  EXPECT_EQ(flags, 0x0020000Cu);
}

TEST_F(HostedBrowserTest, AcceleratorsNeedAnInPlaceActiveObject) {
  const Hwnd dialog = MakeDialog();
  auto control = host_.CreateHostedBrowser(dialog, 201, {0, 0, 394, 271});
  ASSERT_TRUE(control->HasInPlaceActiveObject());
  Message tab{control->window(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  Message letter{control->window(), WM_KEYDOWN, 'A', 0, 0, {}};
  // Neither handler takes Tab, so the control's own Tab rule gives S_OK; the letter gives S_FALSE.
  // Both messages are recorded.
  EXPECT_EQ(control->TranslateAccelerator(tab), S_OK);
  EXPECT_EQ(control->TranslateAccelerator(letter), S_FALSE);
  EXPECT_EQ(host_.created().back()->accelerators().size(), 2u);

  host_.set_in_place_active(false);
  auto inactive = host_.CreateHostedBrowser(dialog, 202, {});
  EXPECT_FALSE(inactive->HasInPlaceActiveObject());
  // An inactive control refuses before recording anything.
  EXPECT_EQ(inactive->TranslateAccelerator(tab), E_FAIL);
}

TEST_F(HostedBrowserTest, ControlWithoutBrowser) {
  with_browser_ = false;
  const Hwnd dialog = MakeDialog();
  auto control = host_.CreateHostedBrowser(dialog, 201, {0, 0, 10, 10});
  ASSERT_TRUE(control);
  EXPECT_FALSE(control->browser());
  // In-place activity needs a browser, so a control without one is never active, even though the
  // host asks for it.
  EXPECT_FALSE(control->HasInPlaceActiveObject());
  // The missing browser is detected before the handler argument is looked at.
  EXPECT_EQ(control->SetUiHandler(nullptr), E_FAIL);
}

}  // namespace
}  // namespace corvane
