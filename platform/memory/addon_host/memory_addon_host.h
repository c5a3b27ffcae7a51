// CMemoryAddonHost: a tab's site object for tests. It answers IAddonHost
// with the services the test gives it and IWebBrowser with the tab's
// top-level browser, so an add-on object sited on it works on the
// in-memory page model, desktop and network.
//
// QueryInterface: IUnknown and IAddonHost answer the site itself;
// IWebBrowser answers the tab's browser (the browser's own reference).
//
// Ownership: the test owns every service it hands in (they must outlive
// every add-on object sited here; the process-wide ones every loaded
// add-on library). The site is reference-counted; add-on objects hold it
// while sited. Threads: the tab's thread.
#ifndef PLATFORM_MEMORY_ADDON_HOST_MEMORY_ADDON_HOST_H_
#define PLATFORM_MEMORY_ADDON_HOST_MEMORY_ADDON_HOST_H_

#include <atomic>

#include "platform/api/addon_host.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

// What a memory site hands out; every reference outlives the site's users.
struct MemoryAddonHostParts {
  SettingsStore& settings_store;
  Network& network;
  Clock& clock;
  UuidSource& uuids;
  Files& files;
  AddonSettings settings;
  CryptoKeys keys;
  MessageLoop& tab_loop;
  WindowSystem& desktop;
  HostedBrowserHost& hosted_browsers;
};

class CMemoryAddonHost final : public IAddonHost {
 public:
  // A site with one reference owned by the caller.
  static ComPtr<CMemoryAddonHost> Make(const MemoryAddonHostParts& parts,
                                       ComPtr<IWebBrowser> browser);

  // IUnknown.
  HRESULT QueryInterface(const IID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IAddonHost.
  SettingsStore& settings_store() override { return parts_.settings_store; }
  Network& network() override { return parts_.network; }
  Clock& clock() override { return parts_.clock; }
  UuidSource& uuids() override { return parts_.uuids; }
  Files& files() override { return parts_.files; }
  const AddonSettings& settings() override { return parts_.settings; }
  const CryptoKeys& crypto_keys() override { return parts_.keys; }
  MessageLoop& tab_loop() override { return parts_.tab_loop; }
  WindowSystem& desktop() override { return parts_.desktop; }
  HostedBrowserHost& hosted_browsers() override {
    return parts_.hosted_browsers;
  }

  const ComPtr<IWebBrowser>& browser() const { return browser_; }
  // The current reference count (for leak checks in tests).
  uint32_t ref_count() const { return refs_.load(); }

 private:
  CMemoryAddonHost(const MemoryAddonHostParts& parts,
                   ComPtr<IWebBrowser> browser)
      : parts_(parts), browser_(std::move(browser)) {}
  ~CMemoryAddonHost() = default;

  MemoryAddonHostParts parts_;
  ComPtr<IWebBrowser> browser_;
  std::atomic<uint32_t> refs_{0};
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_ADDON_HOST_MEMORY_ADDON_HOST_H_
