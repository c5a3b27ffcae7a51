// LoaderAddonSource: the browser host's add-on objects from the add-on
// loader — every registered, enabled add-on library's object, one per tab,
// sited on the tab (platform/linux/addon_loader).
//
// Ownership: the program; the loader outlives it and every tab. Threads:
// AttachTab and the sets it returns on each tab's thread.
#ifndef BROWSER_PROGRAM_LOADER_ADDON_SOURCE_H_
#define BROWSER_PROGRAM_LOADER_ADDON_SOURCE_H_

#include <memory>

#include "browser/host/host_tab.h"
#include "platform/linux/addon_loader/addon_loader.h"

namespace corvane {

class LoaderAddonSource : public TabAddonSource {
 public:
  explicit LoaderAddonSource(AddonLoader& loader) : loader_(loader) {}

  std::unique_ptr<TabAddonSet> AttachTab(IUnknown* site) override {
    return std::make_unique<Set>(loader_.AttachTab(site));
  }
  HRESULT PressButton(std::u16string_view text, IUnknown* site) override {
    return loader_.PressButton(text, site);
  }

 private:
  struct Set : TabAddonSet {
    explicit Set(std::unique_ptr<TabAddons> addons)
        : addons(std::move(addons)) {}
    std::unique_ptr<TabAddons> addons;
  };

  AddonLoader& loader_;
};

}  // namespace corvane

#endif  // BROWSER_PROGRAM_LOADER_ADDON_SOURCE_H_
