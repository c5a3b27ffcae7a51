/*
 * Fronts the add-on class for the host and passes its work to a CVeyLumenoBho made from the host's
 * environment. SetSite makes that working object once per host, registers the tab with the
 * library's tab threads, and only then sites it. Unsite undoes the siting and the tab registration
 * but keeps the working object and host_, so a later SetSite on the same host reuses them. Every
 * IVeyLumenoBho call goes through VEY_FORWARD.
 */
#include "addons/vey_lumeno/vey_lumeno_addon.h"

#include "signin/vey_script.h"

namespace corvane {

// Unsite runs first, while host_ is still set, because leaving the tab needs that host; only then
// are the working object and the host dropped.
void CVeyLumenoAddon::FinalRelease() {
  Unsite();
  working_ = nullptr;
  host_ = nullptr;
}

HRESULT CVeyLumenoAddon::SetSite(IUnknown* site) {
  // Holds a reference for the whole call, so this object stays alive even if a call made here
  // drops the last outside reference.
  ComPtr<CVeyLumenoAddon> keep(this);
  if (!site) {
    Unsite();
    return S_OK;
  }
  ComPtr<IAddonHost> host;
  site->QueryInterface(IAddonHost::kIid, host.ReleaseAndGetAddressOf());
  // A null host, not the HRESULT, decides: a site without IAddonHost gives S_FALSE and changes
  // nothing.
  if (!host) return S_FALSE;
  // For a site on a different host object, Unsite runs first so the tab is left with the old
  // host_, and then the old working object is dropped so a new one is made below.
  if (working_ && !IsSameObject(host, host_)) {
    Unsite();
    working_ = nullptr;
  }
  if (!working_) {
    VeyLumenoProcess* process = library_.Process(*host);
    // The process-wide state is made from the first host only; a null here is reported as
    // E_OUTOFMEMORY.
    if (!process) return E_OUTOFMEMORY;
    working_ = MakeComObject<CVeyLumenoBho>(process->Environment(*host));
    host_ = host;
  }
  // The web view container and the toolbar button of this tab are made
  // while the working object is sited: enter the tab first.
  if (!entered_tab_) {
    library_.tabs.Enter(host_.get());
    entered_tab_ = true;
  }
  const HRESULT hr = working_->SetSite(site);
  // If the working object refuses the site, its HRESULT is returned and the tab is left again, so
  // site_ stays null and GetSite gives E_FAIL.
  if (hr != S_OK) {
    Unsite();
    return hr;
  }
  site_ = ComPtr<IUnknown>(site);
  return S_OK;
}

void CVeyLumenoAddon::Unsite() {
  if (working_) working_->SetSite(nullptr);
  site_ = nullptr;
  if (entered_tab_) {
    library_.tabs.Leave(host_.get());
    entered_tab_ = false;
  }
}

HRESULT CVeyLumenoAddon::GetSite(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!site_) return E_FAIL;
  return site_->QueryInterface(iid, out);
}

HRESULT CVeyLumenoAddon::GetInterfaceSafetyOptions(const IID& iid,
                                                   uint32_t* supported,
                                                   uint32_t* enabled) {
  return safety_.Get(*GetUnknown(), iid, supported, enabled);
}

HRESULT CVeyLumenoAddon::SetInterfaceSafetyOptions(const IID& iid,
                                                   uint32_t mask,
                                                   uint32_t enabled) {
  return safety_.Set(*GetUnknown(), iid, mask, enabled);
}

HRESULT CVeyLumenoAddon::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  return VeyLumenoTypeLibrary().GetIDsOfNames(IVeyLumenoBho::kIid, name, id);
}

HRESULT CVeyLumenoAddon::Invoke(DISPID id, uint16_t,
                                std::span<const Variant> args,
                                Variant* result) {
  return VeyInvoke(*this, id, args, result);
}

// Before the first successful SetSite, GetPopupOpenType for example returns E_UNEXPECTED and
// leaves *open_type as it was; after Unsite the working object still exists, so calls still reach
// it.
#define VEY_FORWARD(call) return working_ ? working_->call : E_UNEXPECTED

HRESULT CVeyLumenoAddon::Deinitialize() { VEY_FORWARD(Deinitialize()); }
HRESULT CVeyLumenoAddon::Exec(intptr_t param) { VEY_FORWARD(Exec(param)); }
HRESULT CVeyLumenoAddon::PutAccountInfo(const Bstr& user_id, const Bstr& passwd,
                                        intptr_t param) {
  VEY_FORWARD(PutAccountInfo(user_id, passwd, param));
}
HRESULT CVeyLumenoAddon::StartClient(IUnknown* document) {
  VEY_FORWARD(StartClient(document));
}
HRESULT CVeyLumenoAddon::GetPopupOpenType(int32_t* open_type) {
  VEY_FORWARD(GetPopupOpenType(open_type));
}
HRESULT CVeyLumenoAddon::GetToastPopupChannelID(Bstr* channel_id) {
  VEY_FORWARD(GetToastPopupChannelID(channel_id));
}
HRESULT CVeyLumenoAddon::GetToastPopupSiteUrl(Bstr* site_url) {
  VEY_FORWARD(GetToastPopupSiteUrl(site_url));
}
HRESULT CVeyLumenoAddon::GetToastPopupCtgCode(Bstr* ctg_code) {
  VEY_FORWARD(GetToastPopupCtgCode(ctg_code));
}
HRESULT CVeyLumenoAddon::ToastPopupWindow(const Bstr& target_url) {
  VEY_FORWARD(ToastPopupWindow(target_url));
}
HRESULT CVeyLumenoAddon::ToastPopupClose() { VEY_FORWARD(ToastPopupClose()); }
HRESULT CVeyLumenoAddon::ToastPopupDisplayTime(intptr_t param) {
  VEY_FORWARD(ToastPopupDisplayTime(param));
}
HRESULT CVeyLumenoAddon::ToastPopupSkipMinute(intptr_t param) {
  VEY_FORWARD(ToastPopupSkipMinute(param));
}
HRESULT CVeyLumenoAddon::ToastPopupStartClient(IUnknown* document) {
  VEY_FORWARD(ToastPopupStartClient(document));
}
HRESULT CVeyLumenoAddon::ToastPopupResizeWindow(int32_t width, int32_t height) {
  VEY_FORWARD(ToastPopupResizeWindow(width, height));
}
HRESULT CVeyLumenoAddon::DocumentEventHandlerClose(IUnknown* document) {
  VEY_FORWARD(DocumentEventHandlerClose(document));
}
HRESULT CVeyLumenoAddon::CloseIconBar(IUnknown* document) {
  VEY_FORWARD(CloseIconBar(document));
}

#undef VEY_FORWARD

}  // namespace corvane
