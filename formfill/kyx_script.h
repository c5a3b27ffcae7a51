// IKyxParloBho: the script interface of the form-fill add-on, its member
// table (names and DISPIDs as scripts know them) and the script object that
// a page actually receives.
//
// The add-on object implements IKyxParloBho. Pages never get the add-on
// object itself: each publication hands out a CKyxScriptObject bound to
// the address of the document (or popup page) it was made for. That object
// answers the identity, code, crypto, user-data, fill, property and popup
// steering members only when its caller's address is on the service or
// partner host; any page may call StartClient, PopupFloatingWindow,
// CloseClient and InstallWebInterface. A refused call changes nothing and
// answers S_FALSE with an empty (null) result, never a script error.
//
// Threads: the tab's thread only.
#ifndef FORMFILL_KYX_SCRIPT_H_
#define FORMFILL_KYX_SCRIPT_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/com_object.h"
#include "base/com/variant.h"

namespace corvane {

// The DISPID of member n of the table (slot n + 7 of the interface).
inline constexpr DISPID KyxDispId(int n) { return 0x60020000 + n; }

inline constexpr char16_t kKyxScriptObjectName[] = u"kyxbho";
inline constexpr char16_t kKyxClientVersion[] = u"1.3.8.0";

// Documents are passed as objects (IUnknown); the members query them for
// IHtmlDocument and treat anything else as no document.
class IKyxParloBho : public IDispatch {
 public:
  static constexpr IID kIid = MakeGuid("A7F31C52-4B8E-4D29-9C63-1E5A7B2D8F34");
  using Base = IDispatch;

  virtual HRESULT InstallWebInterface(IUnknown* document) = 0;
  virtual HRESULT StartClient(IUnknown* document) = 0;
  virtual HRESULT CloseClient() = 0;
  virtual HRESULT GetClientId(Bstr* client_id) = 0;
  virtual HRESULT GetClientVersion(Bstr* version) = 0;
  virtual HRESULT GetSiteCode(Bstr* site_code) = 0;
  virtual HRESULT GetSubCode(Bstr* sub_code) = 0;
  virtual HRESULT GetChannelCode(Bstr* channel_code) = 0;
  virtual HRESULT PutUserInfo(const Bstr& user_info) = 0;
  virtual HRESULT GetPhoneNo(const Bstr& phone_no, Bstr* token) = 0;
  virtual HRESULT InitCrypto(Bstr* seed) = 0;
  virtual HRESULT EncryptText(const Bstr& plain, Bstr* cipher) = 0;
  virtual HRESULT DecryptText(const Bstr& cipher, Bstr* plain) = 0;
  virtual HRESULT PopupNewWindow(const Bstr& url, int32_t width,
                                 int32_t height) = 0;
  virtual HRESULT ResizeWindow(int32_t width, int32_t height) = 0;
  virtual HRESULT NotifyDone(int32_t result_code) = 0;
  virtual HRESULT DocumentEventHandlerClose(IUnknown* document) = 0;
  virtual HRESULT PopupResize(int32_t width, int32_t height) = 0;
  virtual HRESULT PopupFloatingWindow(IUnknown* document, const Bstr& url,
                                      int32_t width, int32_t height) = 0;
  virtual HRESULT PopupClose() = 0;
  virtual HRESULT PopupNavigate(const Bstr& url) = 0;
  virtual HRESULT PopupResizeNavigate(int32_t width, int32_t height,
                                      const Bstr& url,
                                      const Bstr& post_data) = 0;
  virtual HRESULT PopupTitleMargin(int32_t left, int32_t top, int32_t right,
                                   int32_t height) = 0;
  virtual HRESULT PopupMouseWheelEnable(int32_t enable) = 0;
  virtual HRESULT PutProperty(const Bstr& key, const Bstr& value) = 0;
  virtual HRESULT GetProperty(const Bstr& key, Bstr* value) = 0;
  virtual HRESULT ClearProperty() = 0;
  virtual HRESULT GetServiceCode(Bstr* service_code) = 0;
  virtual HRESULT GetCtgCode(Bstr* ctg_code) = 0;

 protected:
  ~IKyxParloBho() = default;
};

// Who may call a member through a page's script object.
enum class KyxAccess {
  kAnyPage,      // the recognised page itself may call it
  kServiceOnly,  // only pages on the service or partner host
};

// One member of the table.
struct KyxMember {
  std::u16string_view name;
  int number;  // DISPID is KyxDispId(number)
  KyxAccess access;
};

// The 29 members in slot order.
std::span<const KyxMember> KyxMembers();

// The member table as IDispatch sees it, over an add-on interface:
// GetIDsOfNames by name (ASCII case-insensitive), Invoke by DISPID with
// the arguments in call order. Texts are kBstr (null / empty read as a
// null text), numbers kI4 (or kBool / kIntPtr), documents kDispatch (or
// null). DISP_E_BADPARAMCOUNT for a wrong count, DISP_E_TYPEMISMATCH for a
// wrong kind.
HRESULT KyxGetIDsOfNames(std::u16string_view name, DISPID* id);
HRESULT KyxInvoke(IKyxParloBho& addon, DISPID id, std::span<const Variant> args,
                  Variant* result);
// The access class of a DISPID; kServiceOnly for unknown ones.
KyxAccess KyxAccessOf(DISPID id);

// The script object one page receives. Owns a reference on the add-on's
// interface. `caller_trusted` says, at each call, whether the page behind
// this object is on the service or partner host.
class CKyxScriptObject : public ComClass<CKyxScriptObject, IDispatch> {
 public:
  CKyxScriptObject(ComPtr<IKyxParloBho> addon,
                   std::function<bool()> caller_trusted)
      : addon_(std::move(addon)), caller_trusted_(std::move(caller_trusted)) {}

  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    return KyxGetIDsOfNames(name, id);
  }
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;

 private:
  ComPtr<IKyxParloBho> addon_;
  std::function<bool()> caller_trusted_;
};

}  // namespace corvane

#endif  // FORMFILL_KYX_SCRIPT_H_
