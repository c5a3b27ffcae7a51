// Test support: one in-memory browser tab on a virtual desktop, with a
// site (CMemoryAddonHost) that hands an add-on object the tab's loop,
// desktop and hosted browsers and the process-wide services of a
// TabHostServices.
//
// TabHostServices may be made once per test binary and never destroyed
// (a loaded add-on library may keep its process-wide tables, built on the
// first host's services, until the process ends).
//
// The test's thread only.
#ifndef ADDONS_COMMON_TAB_HOST_FIXTURE_H_
#define ADDONS_COMMON_TAB_HOST_FIXTURE_H_

#include <memory>
#include <string>
#include <vector>

#include "core/crypto/test_keys.h"
#include "platform/memory/addon_host/memory_addon_host.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/files/memory_files.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"

namespace corvane {

inline constexpr char kTestServiceHost[] = "http://service.example.test";
inline constexpr char kTestPartnerHost[] = "https://partner.example.test";
inline constexpr char kTestUpdateHost[] = "https://update.example.test";

struct TabHostServices {
  VirtualClock clock;
  MemoryNetwork network;
  MemorySettingsStore settings;
  FakeUuidSource uuids;
  MemoryFiles files;
  CryptoKeys keys = [] {
    const KeySet& set = TestKeySet(0);
    CryptoKeys k;
    k.service_public_key_der = set.service_public_key_der;
    k.client_private_key_der = set.client_private_key_der;
    k.phone_token_key = set.phone_token_key;
    return k;
  }();
};

class TabHost {
 public:
  explicit TabHost(TabHostServices& services) : services_(services) {
    WindowParams frame;
    frame.class_name = u"IEFrame";
    frame.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    frame.rect = {100, 100, 1100, 800};
    frame_ = desktop_.memory_windows().CreateWindow(std::move(frame));
    tab_ = std::make_unique<TabDriver>(loop_, ToWindowId(frame_));
    site_ = CMemoryAddonHost::Make(
        MemoryAddonHostParts{
            services.settings,
            services.network,
            services.clock,
            services.uuids,
            services.files,
            {kTestServiceHost, kTestPartnerHost, kTestUpdateHost},
            services.keys,
            loop_,
            desktop_,
            browsers_},
        tab_->browser());
  }

  TabDriver& tab() { return *tab_; }
  IUnknown* site() { return site_.get(); }
  const ComPtr<CMemoryAddonHost>& host() { return site_; }
  VirtualMessageLoop& loop() { return loop_; }
  MemoryWindowSystem& desktop() { return desktop_; }
  ComPtr<IHtmlDocument> Document() {
    ComPtr<IHtmlDocument> document;
    tab_->browser()->get_Document(&document);
    return document;
  }
  bool HasElement(std::u16string_view id) {
    ComPtr<IHtmlDocument> document = Document();
    ComPtr<IHtmlElement> element;
    if (document) document->getElementById(id, &element);
    return static_cast<bool>(element);
  }

 private:
  TabHostServices& services_;
  VirtualMessageLoop loop_{services_.clock};
  MemoryWindowSystem desktop_{loop_};
  Hwnd frame_;
  std::unique_ptr<TabDriver> tab_;
  std::vector<std::unique_ptr<TabDriver>> popup_tabs_;
  MemoryHostedBrowserHost browsers_{
      desktop_.memory_windows(), [this](Hwnd control) {
        popup_tabs_.push_back(
            std::make_unique<TabDriver>(loop_, ToWindowId(control)));
        return popup_tabs_.back()->browser();
      }};
  ComPtr<CMemoryAddonHost> site_;
};

}  // namespace corvane

#endif  // ADDONS_COMMON_TAB_HOST_FIXTURE_H_
