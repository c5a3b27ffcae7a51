// Shared fixture of the popup tests: a virtual desktop (one 1920 x 1080
// monitor unless a test adds more), the browser's frame window with its
// tab, hosted browsers whose pages come from tab drivers, the popup module
// state and an add-on stand-in that owns the popup through a
// PopupWindowHost. A message hook installed before any popup records every
// queued message after the popup's hook has seen it.
#ifndef CORE_POPUP_POPUP_TEST_FIXTURE_H_
#define CORE_POPUP_POPUP_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/popup/popup_window_host.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"

namespace corvane {

inline constexpr char16_t kServicePage[] =
    u"https://service.example.test/client/popup_view.html";
inline constexpr char16_t kNextPage[] =
    u"https://service.example.test/client/popup_next.jsp";
inline constexpr char16_t kMissingPage[] =
    u"https://service.example.test/client/missing.html";
inline constexpr char16_t kSitePage[] = u"https://shop.example.test/join.html";

// The add-on's script interface as the page sees it.
class CScriptStandIn : public ComClass<CScriptStandIn, IDispatch> {
 public:
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    if (name != u"GetClientId") return DISP_E_UNKNOWNNAME;
    *id = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID id, uint16_t, std::span<const Variant>,
                 Variant* result) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    if (result) *result = Variant(Bstr(u"client"));
    return S_OK;
  }
};

class FakePopupOwner : public PopupOwner {
 public:
  ComPtr<IDispatch> PopupExternal() override { return external; }
  ComPtr<IWebBrowser> PopupTabBrowser() override { return tab; }

  ComPtr<IDispatch> external;
  ComPtr<IWebBrowser> tab;
};

class PopupTest : public ::testing::Test {
 protected:
  PopupTest() {
    recorder_ = wm_.SetGetMessageHook([this](Message& m) {
      seen_.push_back(m);
      return HookChain::kCallNext;
    });
    WindowParams frame;
    frame.class_name = u"IEFrame";
    frame.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    frame.rect = {100, 100, 1100, 800};
    frame_ = wm_.CreateWindow(std::move(frame));
    tab_ = std::make_unique<TabDriver>(loop_, ToWindowId(frame_));
    tab_->AddPage(kSitePage,
                  "<html><head><title>Join</title></head>"
                  "<body><form id=join></form></body></html>");
    tab_->Load(kSitePage);
    owner_.tab = tab_->browser();
    owner_.external = ComPtr<IDispatch>(script_.get());
  }

  // The browser of the newest hosted control.
  ComPtr<IWebBrowser> MakePopupBrowser(Hwnd control) {
    if (!with_browser_) return nullptr;
    popup_tabs_.push_back(
        std::make_unique<TabDriver>(loop_, ToWindowId(control)));
    TabDriver& tab = *popup_tabs_.back();
    tab.AddPage(kServicePage,
                "<html><head><title>서비스 연결</title></head>"
                "<body><input id=name><input id=phone></body></html>");
    tab.AddPage(kNextPage,
                "<html><head><title>다음 단계</title></head>"
                "<body><p>ok</p></body></html>");
    return tab.browser();
  }

  CPopupDialog* dialog() { return host_.popup(); }
  Hwnd popup_window() { return dialog() ? dialog()->hwnd() : Hwnd{}; }
  TabDriver& popup_tab() { return *popup_tabs_.back(); }
  CMemoryBrowser& popup_browser() { return popup_tab().memory_browser(); }
  MemoryHostedBrowser& hosted() { return *browsers_.created().back(); }
  Rect WindowRect(Hwnd h) { return wm_.GetWindowRect(h).value_or(Rect{}); }
  Rect ClientRect(Hwnd h) { return wm_.GetClientRect(h).value_or(Rect{}); }
  void MoveFrame(const Rect& rect) { wm_.MoveWindow(frame_, rect, false); }
  // Runs every queued message.
  void Pump() { loop_.RunPending(); }
  // Loads what the popup's browser was asked for, firing its events.
  bool CompletePopupNavigation() { return popup_tab().CompleteNavigation(); }

  // Opens a floating popup from the site page, as the partner button does.
  HRESULT OpenFloating(int32_t width = 398, int32_t height = 166) {
    ComPtr<IHtmlDocument> document;
    tab_->browser()->get_Document(&document);
    return host_.OpenFloatingPopup(document.get(), kServicePage, width, height);
  }

  // Messages of one kind that reached the recorder for h.
  std::vector<Message> Seen(Hwnd h, MessageId id) const {
    std::vector<Message> out;
    for (const Message& m : seen_) {
      if (m.hwnd == h && m.message == id) out.push_back(m);
    }
    return out;
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  HookId recorder_ = 0;
  std::vector<Message> seen_;
  Hwnd frame_;
  std::unique_ptr<TabDriver> tab_;
  bool with_browser_ = true;
  std::vector<std::unique_ptr<TabDriver>> popup_tabs_;
  MemoryHostedBrowserHost browsers_{
      wm_, [this](Hwnd control) { return MakePopupBrowser(control); }};
  PopupModuleState module_;
  ScreenRectangle screen_;
  PopupEnvironment env_{desktop_, browsers_, module_, screen_};
  ComPtr<CScriptStandIn> script_ = MakeComObject<CScriptStandIn>();
  FakePopupOwner owner_;
  PopupWindowHost host_{env_, owner_};
};

}  // namespace corvane

#endif  // CORE_POPUP_POPUP_TEST_FIXTURE_H_
