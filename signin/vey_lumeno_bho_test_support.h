// A sign-in add-on object in a tab for tests: the virtual desktop with the
// browser's windows (frame, document view, document window routing keys
// to the page), the tab driven by a TabDriver, hosted browsers whose pages
// (the service's view and toast pages) come from a driver per control, the
// process-wide objects (site table, settings store, keys, statistics,
// keystroke-window slot) and the add-on object on top.
//
// The network is the test's (in-memory or libcurl against a loopback
// server), as is the service host. Test-only; the test's thread.
#ifndef SIGNIN_VEY_LUMENO_BHO_TEST_SUPPORT_H_
#define SIGNIN_VEY_LUMENO_BHO_TEST_SUPPORT_H_

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/crypto/test_keys.h"
#include "core/text/text_convert.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"
#include "signin/account_fill_test_support.h"
#include "signin/vey_lumeno_bho.h"

namespace corvane {
namespace vey_test {

inline constexpr char kPartnerHost[] = "https://partner.example.test";
inline constexpr char16_t kViewPagePath[] = u"/html/dralo_view_ax.html";
inline constexpr char16_t kToastPagePath[] = u"/html/dralo_view_toast.html";

// A download-cache folder of the test's own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-signin-XXXXXX")
            .string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The loopback server must be reached directly where a proxy is set.
inline std::string DirectLoopback() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  return "";
}

class SigninTab {
 public:
  SigninTab(Network& network, std::string service_host)
      : service{network, clock, std::move(service_host), kPartnerHost,
                "https://update.example.test"} {
    // The browser reports the windows made for it on the desktop.
    tab.memory_browser().set_windows({ToWindowId(windows.frame()),
                                      ToWindowId(windows.view()),
                                      ToWindowId(windows.document_window())});
    windows.RouteKeysTo(tab.browser());
    wm.SetActiveWindow(windows.frame());
    const KeySet& set = TestKeySet(0);
    keys.service_public_key_der = set.service_public_key_der;
    keys.client_private_key_der = set.client_private_key_der;
    keys.phone_token_key = set.phone_token_key;
    bho = MakeComObject<CVeyLumenoBho>(env);
  }
  ~SigninTab() {
    if (bho) bho->SetSite(nullptr);
    statistics.Drain();
  }
  SigninTab(const SigninTab&) = delete;
  SigninTab& operator=(const SigninTab&) = delete;

  std::u16string ServicePage(std::u16string_view path) const {
    return service.ServiceUrl(path);
  }
  ComPtr<IHtmlDocument> Document() {
    ComPtr<IHtmlDocument> document;
    tab.browser()->get_Document(&document);
    return document;
  }
  ComPtr<IHtmlElement> ById(std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    if (auto document = Document()) document->getElementById(id, &element);
    return element;
  }
  std::string Value(std::u16string_view id) {
    Bstr value;
    if (auto input = ById(id).As<IHtmlInputElement>()) {
      input->get_value(&value);
    }
    return ToUtf8(value.view());
  }
  void Pump() { PumpMessages(loop); }
  // The driver of the newest hosted browser control (view or toast).
  TabDriver* LastControl() {
    return control_tabs.empty() ? nullptr : control_tabs.back().get();
  }

  VirtualClock clock;
  VirtualMessageLoop loop{clock};
  MemoryWindowSystem desktop{loop};
  MemoryWindowManager& wm = desktop.memory_windows();
  BrowserWindowTree windows{wm};
  TabDriver tab{loop, ToWindowId(windows.frame())};
  std::vector<std::unique_ptr<TabDriver>> control_tabs;
  MemoryHostedBrowserHost browsers{
      wm, [this](Hwnd control) {
        control_tabs.push_back(
            std::make_unique<TabDriver>(loop, ToWindowId(control)));
        for (const char16_t* path : {kViewPagePath, kToastPagePath}) {
          control_tabs.back()->AddPage(ServicePage(path),
                                       "<html><body>service</body></html>");
        }
        return control_tabs.back()->browser();
      }};
  ScreenRectangle screen;
  ServiceContext service;
  SiteTable sites;
  MemorySettingsStore settings;
  FakeUuidSource uuids;
  CryptoKeys keys;
  UsageStatistics statistics{service, settings, uuids, sites.settings()};
  HandleWindowSlot keystroke_window;
  ToastEntrySlot toast_entries;
  WindowRegistry window_registry;
  VeyLumenoEnvironment env{
      service,       sites,          settings, uuids,      keys,
      desktop,       browsers,       screen,   statistics, keystroke_window,
      toast_entries, window_registry};
  ComPtr<CVeyLumenoBho> bho;
};

}  // namespace vey_test
}  // namespace corvane

#endif  // SIGNIN_VEY_LUMENO_BHO_TEST_SUPPORT_H_
