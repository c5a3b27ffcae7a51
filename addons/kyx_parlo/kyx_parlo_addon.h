// CKyxParloAddon: the object of the class KyxParloBho as the host sees it,
// made by the class object before it has a site. SetSite with a site that
// answers IAddonHost makes the working add-on object (CKyxParloBho) with
// the environment of that host (the first time; a later site on another
// host makes a new one) and hands it the site; every IKyxParloBho method
// is passed to it (E_UNEXPECTED before the first successful SetSite).
//
// QueryInterface answers IKyxParloBho, IDispatch, IObjectWithSite and
// IObjectSafety. IDispatch names come from the type library; Invoke calls
// the methods. IObjectSafety follows the module's mask rule.
//
// Ownership: the host holds it; it holds the working object, whose page
// handlers it detaches when the site is withdrawn and at its final
// release. `library` outlives it. Threads: the tab's thread only.
#ifndef ADDONS_KYX_PARLO_KYX_PARLO_ADDON_H_
#define ADDONS_KYX_PARLO_KYX_PARLO_ADDON_H_

#include "addons/kyx_parlo/kyx_parlo_library.h"
#include "base/com/com_object.h"
#include "base/com/site_interfaces.h"
#include "core/module/object_safety.h"
#include "formfill/kyx_parlo_bho.h"
#include "platform/api/addon_host.h"

namespace corvane {

class CKyxParloAddon : public ComClass<CKyxParloAddon, IKyxParloBho,
                                       IObjectWithSite, IObjectSafety> {
 public:
  explicit CKyxParloAddon(KyxParloLibrary& library) : library_(library) {}
  void FinalRelease();

  // IObjectWithSite. S_FALSE when the site answers no IAddonHost or the
  // working object refuses it (no browser, no event connection).
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(const IID& iid, void** out) override;
  // IObjectSafety.
  HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported,
                                    uint32_t* enabled) override;
  HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask,
                                    uint32_t enabled) override;
  // IDispatch.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;

  // IKyxParloBho: passed to the working object.
  HRESULT InstallWebInterface(IUnknown* document) override;
  HRESULT StartClient(IUnknown* document) override;
  HRESULT CloseClient() override;
  HRESULT GetClientId(Bstr* client_id) override;
  HRESULT GetClientVersion(Bstr* version) override;
  HRESULT GetSiteCode(Bstr* site_code) override;
  HRESULT GetSubCode(Bstr* sub_code) override;
  HRESULT GetChannelCode(Bstr* channel_code) override;
  HRESULT PutUserInfo(const Bstr& user_info) override;
  HRESULT GetPhoneNo(const Bstr& phone_no, Bstr* token) override;
  HRESULT InitCrypto(Bstr* seed) override;
  HRESULT EncryptText(const Bstr& plain, Bstr* cipher) override;
  HRESULT DecryptText(const Bstr& cipher, Bstr* plain) override;
  HRESULT PopupNewWindow(const Bstr& url, int32_t width,
                         int32_t height) override;
  HRESULT ResizeWindow(int32_t width, int32_t height) override;
  HRESULT NotifyDone(int32_t result_code) override;
  HRESULT DocumentEventHandlerClose(IUnknown* document) override;
  HRESULT PopupResize(int32_t width, int32_t height) override;
  HRESULT PopupFloatingWindow(IUnknown* document, const Bstr& url,
                              int32_t width, int32_t height) override;
  HRESULT PopupClose() override;
  HRESULT PopupNavigate(const Bstr& url) override;
  HRESULT PopupResizeNavigate(int32_t width, int32_t height, const Bstr& url,
                              const Bstr& post_data) override;
  HRESULT PopupTitleMargin(int32_t left, int32_t top, int32_t right,
                           int32_t height) override;
  HRESULT PopupMouseWheelEnable(int32_t enable) override;
  HRESULT PutProperty(const Bstr& key, const Bstr& value) override;
  HRESULT GetProperty(const Bstr& key, Bstr* value) override;
  HRESULT ClearProperty() override;
  HRESULT GetServiceCode(Bstr* service_code) override;
  HRESULT GetCtgCode(Bstr* ctg_code) override;

  // The working object; null before the first successful SetSite.
  CKyxParloBho* working() const { return working_.get(); }

 private:
  // Withdraws the site from the working object and leaves the tab thread.
  void Unsite();

  KyxParloLibrary& library_;
  ObjectSafetyOptions safety_;
  ComPtr<IUnknown> site_;
  ComPtr<IAddonHost> host_;
  ComPtr<CKyxParloBho> working_;
  bool entered_tab_ = false;
};

}  // namespace corvane

#endif  // ADDONS_KYX_PARLO_KYX_PARLO_ADDON_H_
