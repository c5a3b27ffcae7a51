// Shared fixture of the tests of the sign-in add-on's own windows (web
// view, toast): a virtual desktop with one 1920 x 1080 monitor, the
// browser's frame window, hosted browsers whose pages come from one tab
// driver per control, the service settings, an in-memory settings store,
// and a stand-in for the add-on object that records what it is asked.
#ifndef SIGNIN_WEB_VIEW_CONTAINER_TEST_FIXTURE_H_
#define SIGNIN_WEB_VIEW_CONTAINER_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "core/net/service_context.h"
#include "core/popup/monitor.h"
#include "core/text/text_convert.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

// These are the service and partner origins the fixture hands to ServiceContext below. The page
// constants that follow sit under these hosts, apart from kTestOtherPage.
inline constexpr char kTestService[] = "https://dralo.example.test";
inline constexpr char kTestPartner[] = "https://partner.example.test";
inline constexpr char16_t kTestViewPage[] =
    u"https://dralo.example.test/html/dralo_view_ax.html";
inline constexpr char16_t kTestToastPage[] =
    u"https://dralo.example.test/html/dralo_view_toast.html";
inline constexpr char16_t kTestPartnerPage[] =
    u"https://partner.example.test/pay/start.html";
// Its host differs from the service host, even though the service host name appears in its path.
inline constexpr char16_t kTestOtherPage[] =
    u"https://lure.example.test/dralo.example.test/view.html";
// This address is not among the pages each hosted control registers, so no control has a page for
// it.
inline constexpr char16_t kTestMissingPage[] =
    u"https://dralo.example.test/html/missing.html";

// The add-on object as the windows see it: records the account it is
// handed and answers its open type.
class CFakeVeyLumenoBho : public ComClass<CFakeVeyLumenoBho, IVeyLumenoBho> {
 public:
  // One entry is added per PutAccountInfo call, in call order, with the texts copied out of the
  // Bstrs.
  struct Account {
    std::u16string user_id;
    std::u16string passwd;
    intptr_t param = 0;
  };

  // Only "ToastPopupDisplayTime" resolves, to VeyDispId(10). Any other name fails with
  // DISP_E_UNKNOWNNAME, so Call() stops before Invoke.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    if (name == u"ToastPopupDisplayTime") {
      *id = VeyDispId(10);
      return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID id, uint16_t, std::span<const Variant> args,
                 Variant*) override {
    // Only that id with exactly one argument is accepted. An argument that is not a four-byte
    // integer is recorded as 0, and the result pointer is never written.
    if (id != VeyDispId(10) || args.size() != 1) return DISP_E_MEMBERNOTFOUND;
    return ToastPopupDisplayTime(args[0].AsI4().value_or(0));
  }

  HRESULT Deinitialize() override { return S_OK; }
  HRESULT Exec(intptr_t) override { return S_OK; }
  // Every call is appended, duplicates included, so tests can count calls and check their order.
  HRESULT PutAccountInfo(const Bstr& user_id, const Bstr& passwd,
                         intptr_t param) override {
    accounts.push_back({user_id.str(), passwd.str(), param});
    return S_OK;
  }
  HRESULT StartClient(IUnknown*) override { return S_OK; }
  // Reports open_type_value; a test sets that field before the window under test asks for it.
  HRESULT GetPopupOpenType(int32_t* open_type) override {
    *open_type = open_type_value;
    return S_OK;
  }
  HRESULT GetToastPopupChannelID(Bstr*) override { return S_OK; }
  HRESULT GetToastPopupSiteUrl(Bstr*) override { return S_OK; }
  HRESULT GetToastPopupCtgCode(Bstr*) override { return S_OK; }
  // Answers S_FALSE, a success code distinct from S_OK, while the neighbouring members answer
  // S_OK.
  HRESULT ToastPopupWindow(const Bstr&) override { return S_FALSE; }
  HRESULT ToastPopupClose() override { return S_OK; }
  HRESULT ToastPopupDisplayTime(intptr_t param) override {
    display_times.push_back(param);
    return S_OK;
  }
  HRESULT ToastPopupSkipMinute(intptr_t) override { return S_OK; }
  HRESULT ToastPopupStartClient(IUnknown*) override { return S_OK; }
  HRESULT ToastPopupResizeWindow(int32_t, int32_t) override { return S_OK; }
  HRESULT DocumentEventHandlerClose(IUnknown*) override { return S_OK; }
  HRESULT CloseIconBar(IUnknown*) override { return S_OK; }

  std::vector<Account> accounts;
  // Holds each ToastPopupDisplayTime value, whether it arrived by a direct call or by name through
  // Invoke.
  std::vector<intptr_t> display_times;
  int32_t open_type_value = kOpenTypeIcon;
};

class SigninWindowTest : public ::testing::Test {
 protected:
  // Builds the browser frame as a captioned, resizable, visible window of 1000 x 700 at (100,
  // 100). It is made active before the frame's tab driver is created from its id.
  SigninWindowTest() {
    WindowParams frame;
    frame.class_name = u"IEFrame";
    frame.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    frame.rect = {100, 100, 1100, 800};
    frame_ = wm_.CreateWindow(std::move(frame));
    wm_.SetActiveWindow(frame_);
    tab_ = std::make_unique<TabDriver>(loop_, ToWindowId(frame_));
  }

  // The newest hosted control's page driver.
  TabDriver& last_tab() { return *control_tabs_.back(); }
  // All three last_ accessors need at least one hosted control to have been created. last_hosted
  // reads the host's own list, while last_tab and last_browser read the fixture's.
  CMemoryBrowser& last_browser() { return last_tab().memory_browser(); }
  MemoryHostedBrowser& last_hosted() { return *browsers_.created().back(); }
  // Both rect helpers give an empty Rect when the window system has no rect for the window, for
  // example once the window is destroyed.
  Rect WindowRect(Hwnd h) { return wm_.GetWindowRect(h).value_or(Rect{}); }
  Rect ClientRect(Hwnd h) { return wm_.GetClientRect(h).value_or(Rect{}); }
  bool Visible(Hwnd h) { return wm_.IsWindowVisible(h); }
  void Pump() { loop_.RunPending(); }

  // Calls a member of a script object by name, as a page does.
  static HRESULT Call(IDispatch* object, std::u16string_view name,
                      std::initializer_list<Variant> args,
                      Variant* result = nullptr) {
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
    std::vector<Variant> list(args);
    Variant ignored;
    return object->Invoke(id, DISPATCH_METHOD, list,
                          result ? result : &ignored);
  }
  // Gives "<not a text>" for a non-text value, so a string comparison fails with a readable value.
  static std::string Text(const Variant& v) {
    const Bstr* text = v.AsBstr();
    return text ? ToUtf8(text->view()) : std::string("<not a text>");
  }

  // Members are built in declaration order, and clock_, loop_, desktop_ and wm_ are each needed by
  // the next, so this order must be kept. control_tabs_ is likewise declared before the browser
  // host whose factory uses it.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  Hwnd frame_;
  std::unique_ptr<TabDriver> tab_;
  std::vector<std::unique_ptr<TabDriver>> control_tabs_;
  // The factory runs each time a browser control is hosted in window `control`. It adds a page
  // driver for that control, registers the four test pages in it and answers that driver's
  // browser.
  MemoryHostedBrowserHost browsers_{
      wm_, [this](Hwnd control) {
        control_tabs_.push_back(
            std::make_unique<TabDriver>(loop_, ToWindowId(control)));
        TabDriver& tab = *control_tabs_.back();
        const std::pair<const char16_t*, const char*> kPages[] = {
            {kTestViewPage,
             "<html><head><title>드랄로</title></head>"
             "<body><input id=phone></body></html>"},
            {kTestToastPage,
             "<html><head><title>드랄로 알림</title></head>"
             "<body><p>toast</p></body></html>"},
            {kTestPartnerPage,
             "<html><head><title>결제</title></head><body></body></html>"},
            {kTestOtherPage,
             "<html><head><title>x</title></head><body></body></html>"},
        };
        // The same four pages go to every control; kTestMissingPage is left out.
        for (const auto& [url, html] : kPages) tab.AddPage(url, html);
        return tab.browser();
      }};
  ScreenRectangle screen_;
  MemoryNetwork network_;
  ServiceContext service_{network_, clock_, kTestService, kTestPartner,
                          "https://update.example.test"};
  MemorySettingsStore settings_;
  FakeUuidSource uuids_;
  // The fake add-on object, held through a ComPtr for the fixture's lifetime.
  ComPtr<CFakeVeyLumenoBho> bho_ = MakeComObject<CFakeVeyLumenoBho>();
};

}  // namespace corvane

#endif  // SIGNIN_WEB_VIEW_CONTAINER_TEST_FIXTURE_H_
