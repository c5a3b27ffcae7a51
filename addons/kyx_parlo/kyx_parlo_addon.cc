/*
 * Stands between the host and a working CKyxParloBho. SetSite builds the working object from the
 * library's per-process environment for the site's IAddonHost, hands it the site, and enters the
 * host in the library's tab-thread table. Unsite reverses the last two steps. Every IKyxParloBho
 * method passes through to the working object, or gives E_UNEXPECTED while there is none.
 */
#include "addons/kyx_parlo/kyx_parlo_addon.h"

#include "formfill/kyx_script.h"

namespace corvane {

// Unsite runs while host_ is still set, because Leave looks the host up by that pointer. Clearing
// host_ first would leave a stale entry in the thread's host list.
void CKyxParloAddon::FinalRelease() {
  Unsite();
  working_ = nullptr;
  host_ = nullptr;
}

HRESULT CKyxParloAddon::SetSite(IUnknown* site) {
  // Tearing the working object down may drop the host's last other
  // reference to this object.
  ComPtr<CKyxParloAddon> keep(this);
  // Only the site is withdrawn here. working_ and host_ stay, so a later SetSite on the same host
  // reuses the same working object.
  if (!site) {
    Unsite();
    return S_OK;
  }
  ComPtr<IAddonHost> host;
  site->QueryInterface(IAddonHost::kIid, host.ReleaseAndGetAddressOf());
  // A site without IAddonHost leaves the current site, working object and tab entry as they were.
  if (!host) return S_FALSE;
  // IsSameObject compares object identity, not interface pointers. On a different host, Unsite
  // leaves the old host's tab entry while host_ still names it, and the working object is then
  // dropped so one is rebuilt with the new host's environment.
  if (working_ && !IsSameObject(host, host_)) {
    Unsite();
    working_ = nullptr;
  }
  if (!working_) {
    KyxParloProcess* process = library_.Process(*host);
    // On this failure host_ is not updated and working_ stays null, so the forwarders give
    // E_UNEXPECTED until a later SetSite succeeds.
    if (!process) return E_OUTOFMEMORY;
    working_ = MakeComObject<CKyxParloBho>(process->Environment(*host));
    host_ = host;
  }
  const HRESULT hr = working_->SetSite(site);
  // When the working object refuses the site, site_ is not recorded and the tab is not entered,
  // but working_ and host_ are already set.
  if (hr != S_OK) return hr;
  site_ = ComPtr<IUnknown>(site);
  // The flag keeps to one Enter per sited period, so one Leave balances it. For example,
  // SetSite(a), SetSite(a), SetSite(null) gives one Enter and one Leave, leaving the thread's list
  // empty.
  if (!entered_tab_) {
    library_.tabs.Enter(host_.get());
    entered_tab_ = true;
  }
  return S_OK;
}

void CKyxParloAddon::Unsite() {
  if (working_) working_->SetSite(nullptr);
  site_ = nullptr;
  if (entered_tab_) {
    library_.tabs.Leave(host_.get());
    entered_tab_ = false;
  }
}

HRESULT CKyxParloAddon::GetSite(const IID& iid, void** out) {
  // The out pointer is cleared before the site check, so an E_FAIL caller never sees a stale
  // value.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!site_) return E_FAIL;
  return site_->QueryInterface(iid, out);
}

HRESULT CKyxParloAddon::GetInterfaceSafetyOptions(const IID& iid,
                                                  uint32_t* supported,
                                                  uint32_t* enabled) {
  return safety_.Get(*GetUnknown(), iid, supported, enabled);
}

HRESULT CKyxParloAddon::SetInterfaceSafetyOptions(const IID& iid, uint32_t mask,
                                                  uint32_t enabled) {
  return safety_.Set(*GetUnknown(), iid, mask, enabled);
}

HRESULT CKyxParloAddon::GetIDsOfNames(std::u16string_view name, DISPID* id) {
  // Names resolve against the type library's IKyxParloBho description, not the working object, so
  // IDs are available before any site.
  return KyxParloTypeLibrary().GetIDsOfNames(IKyxParloBho::kIid, name, id);
}

HRESULT CKyxParloAddon::Invoke(DISPID id, uint16_t,
                               std::span<const Variant> args, Variant* result) {
  // Scripted calls land on this object's own methods, so they get the same E_UNEXPECTED before a
  // working object exists.
  return KyxInvoke(*this, id, args, result);
}

// Each forwarder returns the working object's result unchanged. Nothing is cached here, so after a
// host switch the calls reach the new host's working object.
#define KYX_FORWARD(call) return working_ ? working_->call : E_UNEXPECTED

HRESULT CKyxParloAddon::InstallWebInterface(IUnknown* document) {
  KYX_FORWARD(InstallWebInterface(document));
}
HRESULT CKyxParloAddon::StartClient(IUnknown* document) {
  KYX_FORWARD(StartClient(document));
}
HRESULT CKyxParloAddon::CloseClient() { KYX_FORWARD(CloseClient()); }
HRESULT CKyxParloAddon::GetClientId(Bstr* client_id) {
  KYX_FORWARD(GetClientId(client_id));
}
HRESULT CKyxParloAddon::GetClientVersion(Bstr* version) {
  KYX_FORWARD(GetClientVersion(version));
}
HRESULT CKyxParloAddon::GetSiteCode(Bstr* site_code) {
  KYX_FORWARD(GetSiteCode(site_code));
}
HRESULT CKyxParloAddon::GetSubCode(Bstr* sub_code) {
  KYX_FORWARD(GetSubCode(sub_code));
}
HRESULT CKyxParloAddon::GetChannelCode(Bstr* channel_code) {
  KYX_FORWARD(GetChannelCode(channel_code));
}
HRESULT CKyxParloAddon::PutUserInfo(const Bstr& user_info) {
  KYX_FORWARD(PutUserInfo(user_info));
}
HRESULT CKyxParloAddon::GetPhoneNo(const Bstr& phone_no, Bstr* token) {
  KYX_FORWARD(GetPhoneNo(phone_no, token));
}
HRESULT CKyxParloAddon::InitCrypto(Bstr* seed) {
  KYX_FORWARD(InitCrypto(seed));
}
HRESULT CKyxParloAddon::EncryptText(const Bstr& plain, Bstr* cipher) {
  KYX_FORWARD(EncryptText(plain, cipher));
}
HRESULT CKyxParloAddon::DecryptText(const Bstr& cipher, Bstr* plain) {
  KYX_FORWARD(DecryptText(cipher, plain));
}
HRESULT CKyxParloAddon::PopupNewWindow(const Bstr& url, int32_t width,
                                       int32_t height) {
  KYX_FORWARD(PopupNewWindow(url, width, height));
}
HRESULT CKyxParloAddon::ResizeWindow(int32_t width, int32_t height) {
  KYX_FORWARD(ResizeWindow(width, height));
}
HRESULT CKyxParloAddon::NotifyDone(int32_t result_code) {
  KYX_FORWARD(NotifyDone(result_code));
}
HRESULT CKyxParloAddon::DocumentEventHandlerClose(IUnknown* document) {
  KYX_FORWARD(DocumentEventHandlerClose(document));
}
HRESULT CKyxParloAddon::PopupResize(int32_t width, int32_t height) {
  KYX_FORWARD(PopupResize(width, height));
}
HRESULT CKyxParloAddon::PopupFloatingWindow(IUnknown* document, const Bstr& url,
                                            int32_t width, int32_t height) {
  KYX_FORWARD(PopupFloatingWindow(document, url, width, height));
}
HRESULT CKyxParloAddon::PopupClose() { KYX_FORWARD(PopupClose()); }
HRESULT CKyxParloAddon::PopupNavigate(const Bstr& url) {
  KYX_FORWARD(PopupNavigate(url));
}
HRESULT CKyxParloAddon::PopupResizeNavigate(int32_t width, int32_t height,
                                            const Bstr& url,
                                            const Bstr& post_data) {
  KYX_FORWARD(PopupResizeNavigate(width, height, url, post_data));
}
HRESULT CKyxParloAddon::PopupTitleMargin(int32_t left, int32_t top,
                                         int32_t right, int32_t height) {
  KYX_FORWARD(PopupTitleMargin(left, top, right, height));
}
HRESULT CKyxParloAddon::PopupMouseWheelEnable(int32_t enable) {
  KYX_FORWARD(PopupMouseWheelEnable(enable));
}
HRESULT CKyxParloAddon::PutProperty(const Bstr& key, const Bstr& value) {
  KYX_FORWARD(PutProperty(key, value));
}
HRESULT CKyxParloAddon::GetProperty(const Bstr& key, Bstr* value) {
  KYX_FORWARD(GetProperty(key, value));
}
HRESULT CKyxParloAddon::ClearProperty() { KYX_FORWARD(ClearProperty()); }
HRESULT CKyxParloAddon::GetServiceCode(Bstr* service_code) {
  KYX_FORWARD(GetServiceCode(service_code));
}
HRESULT CKyxParloAddon::GetCtgCode(Bstr* ctg_code) {
  KYX_FORWARD(GetCtgCode(ctg_code));
}

#undef KYX_FORWARD

}  // namespace corvane
