/*
 * Implements the toolbar button. SetSite takes the tab window from the site's shell browser
 * service and the command target from the site itself. Exec then uses that window as its key into
 * the window registry: it passes the press to the tab's add-on object, or shows the
 * disabled-add-on box. Before any siting, and after a failed siting, that key is 0.
 */
#include "signin/vey_lumeno_extension.h"

namespace corvane {

CVeyLumenoExtension::CVeyLumenoExtension(WindowRegistry& registry,
                                         MessageBoxes& message_boxes)
    : registry_(registry), message_boxes_(message_boxes) {}

HRESULT CVeyLumenoExtension::GetIDsOfNames(std::u16string_view, DISPID* id) {
  if (id) *id = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CVeyLumenoExtension::SetSite(IUnknown* site) {
  if (site) {
    // A failed siting leaves the button without a tab window.
    tab_window_ = 0;
    command_target_ = nullptr;
    ComPtr<IServiceProvider> provider;
    site->QueryInterface(IServiceProvider::kIid,
                         provider.ReleaseAndGetAddressOf());
    if (!provider) return S_FALSE;
    ComPtr<IOleWindow> shell_browser;
    if (Failed(
            provider->QueryService(kSidShellBrowser, IOleWindow::kIid,
                                   shell_browser.ReleaseAndGetAddressOf())) ||
        !shell_browser) {
      return S_FALSE;
    }
    WindowId window = 0;
    if (Failed(shell_browser->GetWindow(&window))) return S_FALSE;
    // The command target is asked of the site's service provider itself, not of the shell browser.
    ComPtr<IOleCommandTarget> target = provider.As<IOleCommandTarget>();
    if (!target) return S_FALSE;
    tab_window_ = window;
    command_target_ = std::move(target);
  } else {
    command_target_ = nullptr;
  }
  // Only success or withdrawal reaches this line; each early S_FALSE return leaves the previous
  // site_ in place.
  site_ = ComPtr<IUnknown>(site);
  return S_OK;
}

HRESULT CVeyLumenoExtension::GetSite(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!site_) return E_FAIL;
  return site_->QueryInterface(iid, out);
}

HRESULT CVeyLumenoExtension::QueryStatus(const Guid*, std::span<OleCommand>) {
  return S_OK;
}

HRESULT CVeyLumenoExtension::Exec(const Guid*, uint32_t, uint32_t,
                                  const Variant*, Variant*) {
  // Keeps this button alive through a nested loop (the message box, or
  // whatever the add-on object runs).
  ComPtr<CVeyLumenoExtension> keep(this);
  // The lookup happens at each press, so an add-on object registered or removed after siting is
  // seen; with tab_window_ 0 the lookup is for window 0.
  if (ComPtr<IVeyLumenoBho> addon = registry_.Lookup(tab_window_)) {
    addon->Exec(0);
    return S_OK;
  }
  MessageBoxRequest box;
  box.owner = Hwnd{static_cast<uint64_t>(tab_window_)};
  box.text = kExtensionDisabledText;
  box.caption = kExtensionCaption;
  box.buttons = MessageBoxButtons::kOk;
  box.icon = MessageBoxIcon::kWarning;
  message_boxes_.Show(box);
  return S_OK;
}

}  // namespace corvane
