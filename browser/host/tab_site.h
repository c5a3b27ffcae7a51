// CTabSite: the site object the browser host hands each add-on object of a
// tab (IObjectWithSite::SetSite). It answers IAddonHost with the host's
// process-wide services and the tab's own loop, desktop and hosted-browser
// factory, and IWebBrowser with the tab's top-level browser.
//
// QueryInterface: IUnknown and IAddonHost answer the site itself;
// IWebBrowser answers the tab's browser object.
//
// Ownership: reference-counted; the tab holds one reference while it is
// open, add-on objects hold theirs while sited. Everything it refers to is
// owned by the host (services) or the tab (loop, desktop) and outlives the
// add-on objects (the host releases them first). Threads: the tab's.
#ifndef BROWSER_HOST_TAB_SITE_H_
#define BROWSER_HOST_TAB_SITE_H_

#include <atomic>

#include "platform/api/addon_host.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

// The process-wide services of the host, shared by every tab. The host
// program owns them; they outlive every add-on library it loads.
struct HostServices {
  SettingsStore& settings_store;
  Network& network;
  Clock& clock;
  UuidSource& uuids;
  Files& files;
  AddonSettings settings;
  // A secret: never logged or written anywhere.
  CryptoKeys keys;
};

// What one tab hands out beside the services.
struct TabParts {
  MessageLoop& loop;
  WindowSystem& desktop;
  HostedBrowserHost& hosted_browsers;
};

class CTabSite final : public IAddonHost {
 public:
  // A site with one reference owned by the caller.
  static ComPtr<CTabSite> Make(HostServices& services, TabParts parts,
                               ComPtr<IWebBrowser> browser);

  HRESULT QueryInterface(const IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  SettingsStore& settings_store() override { return services_.settings_store; }
  Network& network() override { return services_.network; }
  Clock& clock() override { return services_.clock; }
  UuidSource& uuids() override { return services_.uuids; }
  Files& files() override { return services_.files; }
  const AddonSettings& settings() override { return services_.settings; }
  const CryptoKeys& crypto_keys() override { return services_.keys; }
  MessageLoop& tab_loop() override { return parts_.loop; }
  WindowSystem& desktop() override { return parts_.desktop; }
  HostedBrowserHost& hosted_browsers() override {
    return parts_.hosted_browsers;
  }

  // Lets go of the browser: later QueryInterface for IWebBrowser fails.
  void DropBrowser() { browser_ = nullptr; }

 private:
  CTabSite(HostServices& services, TabParts parts, ComPtr<IWebBrowser> browser)
      : services_(services), parts_(parts), browser_(std::move(browser)) {}
  ~CTabSite() = default;

  HostServices& services_;
  TabParts parts_;
  ComPtr<IWebBrowser> browser_;
  std::atomic<uint32_t> refs_{0};
};

}  // namespace corvane

#endif  // BROWSER_HOST_TAB_SITE_H_
