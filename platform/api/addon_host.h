// IAddonHost: what a browser host hands an add-on object for one tab. The
// site object the host passes to IObjectWithSite::SetSite answers
// QueryInterface for IAddonHost (and for IWebBrowser, the tab's top-level
// browser: the page model is reached through the site as before).
//
// An add-on library takes everything it needs of the machine from here:
//   - the process-wide services: the settings store, the network, the
//     clock, the UUID source and the files;
//   - the tab's own: its thread's message loop, the desktop (window
//     system) of that thread and the factory of hosted browser controls
//     that popups and web views use;
//   - the settings the add-ons read (service, partner and update base
//     addresses) and the client's key material, which the host loaded from
//     the key files the settings name.
//
// Lifetimes (the host's promise):
//   - the process-wide services, the settings and the keys stay valid until
//     every add-on library that the host loaded has been unloaded; a
//     library may therefore build its process-wide tables (site catalogue,
//     field-list cache, site table) from the first host it meets;
//   - the tab's loop, desktop and hosted-browser factory stay valid until
//     every add-on object sited on this host has been released.
//
// Threads: the members may be called on the tab's thread; the references
// they return follow their own interfaces' thread contracts.
//
// Implementations: the browser host (one per tab); an in-memory one for
// tests in platform/memory/addon_host/.
#ifndef PLATFORM_API_ADDON_HOST_H_
#define PLATFORM_API_ADDON_HOST_H_

#include <string>

#include "base/com/unknown.h"
#include "base/keys/crypto_keys.h"
#include "platform/api/clock.h"
#include "platform/api/files.h"
#include "platform/api/message_loop.h"
#include "platform/api/network.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_system.h"

namespace corvane {

// The settings an add-on reads: base addresses "scheme://host[:port]",
// without a trailing slash.
struct AddonSettings {
  std::string service_host;
  std::string partner_host;
  std::string update_host;
};

class IAddonHost : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("7C3E91A4-5B2D-4F68-A0E7-3D9B6C1F2E85");
  using Base = IUnknown;

  // Process-wide services.
  virtual SettingsStore& settings_store() = 0;
  virtual Network& network() = 0;
  virtual Clock& clock() = 0;
  virtual UuidSource& uuids() = 0;
  virtual Files& files() = 0;
  virtual const AddonSettings& settings() = 0;
  // The client's key material. A secret: never logged or copied to disk.
  virtual const CryptoKeys& crypto_keys() = 0;

  // The tab's own.
  virtual MessageLoop& tab_loop() = 0;
  virtual WindowSystem& desktop() = 0;
  virtual HostedBrowserHost& hosted_browsers() = 0;

 protected:
  ~IAddonHost() = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_ADDON_HOST_H_
