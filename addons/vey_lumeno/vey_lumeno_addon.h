// CVeyLumenoAddon: the object of the class VeyLumenoBho as the host sees
// it, made by the class object before it has a site. SetSite with a site
// that answers IAddonHost makes the working add-on object (CVeyLumenoBho)
// with the environment of that host (the first time; a later site on
// another host makes a new one) and hands it the site; every IVeyLumenoBho
// method is passed to it (E_UNEXPECTED before the first successful
// SetSite).
//
// QueryInterface answers IVeyLumenoBho, IDispatch, IObjectWithSite and
// IObjectSafety. IDispatch names come from the type library; Invoke calls
// the methods. IObjectSafety follows the module's mask rule.
//
// Ownership: the host holds it; it holds the working object, which it
// deinitializes when the site is withdrawn and at its final release.
// `library` outlives it. Threads: the tab's thread only.
#ifndef ADDONS_VEY_LUMENO_VEY_LUMENO_ADDON_H_
#define ADDONS_VEY_LUMENO_VEY_LUMENO_ADDON_H_

#include "addons/vey_lumeno/vey_lumeno_library.h"
#include "base/com/com_object.h"
#include "base/com/site_interfaces.h"
#include "core/module/object_safety.h"
#include "platform/api/addon_host.h"
#include "signin/vey_lumeno_bho.h"

namespace corvane {

class CVeyLumenoAddon : public ComClass<CVeyLumenoAddon, IVeyLumenoBho,
                                        IObjectWithSite, IObjectSafety> {
 public:
  explicit CVeyLumenoAddon(VeyLumenoLibrary& library) : library_(library) {}
  void FinalRelease();

  // IObjectWithSite. S_FALSE when the site answers no IAddonHost or the
  // working object refuses it.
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

  // IVeyLumenoBho: passed to the working object.
  HRESULT Deinitialize() override;
  HRESULT Exec(intptr_t param) override;
  HRESULT PutAccountInfo(const Bstr& user_id, const Bstr& passwd,
                         intptr_t param) override;
  HRESULT StartClient(IUnknown* document) override;
  HRESULT GetPopupOpenType(int32_t* open_type) override;
  HRESULT GetToastPopupChannelID(Bstr* channel_id) override;
  HRESULT GetToastPopupSiteUrl(Bstr* site_url) override;
  HRESULT GetToastPopupCtgCode(Bstr* ctg_code) override;
  HRESULT ToastPopupWindow(const Bstr& target_url) override;
  HRESULT ToastPopupClose() override;
  HRESULT ToastPopupDisplayTime(intptr_t param) override;
  HRESULT ToastPopupSkipMinute(intptr_t param) override;
  HRESULT ToastPopupStartClient(IUnknown* document) override;
  HRESULT ToastPopupResizeWindow(int32_t width, int32_t height) override;
  HRESULT DocumentEventHandlerClose(IUnknown* document) override;
  HRESULT CloseIconBar(IUnknown* document) override;

  // The working object; null before the first successful SetSite.
  CVeyLumenoBho* working() const { return working_.get(); }

 private:
  void Unsite();

  VeyLumenoLibrary& library_;
  ObjectSafetyOptions safety_;
  ComPtr<IUnknown> site_;
  ComPtr<IAddonHost> host_;
  ComPtr<CVeyLumenoBho> working_;
  bool entered_tab_ = false;
};

}  // namespace corvane

#endif  // ADDONS_VEY_LUMENO_VEY_LUMENO_ADDON_H_
