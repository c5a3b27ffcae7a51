// The script interfaces of the sign-in add-on: IVeyLumenoBho, answered by
// the add-on object (one per tab), and IWebViewContainer, answered by the
// web view container that the add-on object creates for its tab.
//
// Both are dispatch interfaces: scripts reach the members by name, the
// add-on's own windows call the virtuals directly. DISPIDs are
// VeyDispId(n) for member n in declaration order (slot n + 7). Texts are
// Bstr, an out text is a fresh copy owned by the caller. Documents are
// passed as objects (IUnknown) and are not dereferenced by members that
// do not use them.
//
// Controller handles (`param`): a pointer-sized number that the add-on
// issued for a live LoginFieldController (controller_handles.h); 0 means
// none. A script never sees a memory address.
//
// Threads: the tab's thread only.
#ifndef SIGNIN_VEY_LUMENO_INTERFACES_H_
#define SIGNIN_VEY_LUMENO_INTERFACES_H_

#include <cstdint>

#include "base/com/bstr.h"
#include "base/com/guid.h"
#include "base/com/variant.h"
#include "platform/api/window/window_types.h"

namespace corvane {

// The DISPID of member n of either table (slot n + 7 of the interface).
inline constexpr DISPID VeyDispId(int n) { return 0x60020000 + n; }

inline constexpr char16_t kVeyScriptObjectName[] = u"dralobho";
inline constexpr char16_t kVeyClientVersion[] = u"1.3.8.0";

inline constexpr Guid kVeyLumenoLibId =
    MakeGuid("9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57");
inline constexpr CLSID kVeyLumenoBhoClsid =
    MakeGuid("8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54");
inline constexpr CLSID kWebViewContainerClsid =
    MakeGuid("1D7F3B85-9C2E-4A64-B7A1-8E5C3D2F9A16");
inline constexpr IID kVeyLumenoExtensionIid =
    MakeGuid("B5C8E2D4-1F7A-4B39-8E64-3D9A2C6F1B87");
inline constexpr CLSID kVeyLumenoExtensionClsid =
    MakeGuid("4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49");

// The popup open type: how the user reached the service page.
inline constexpr int32_t kOpenTypeIcon = 0;   // StartClient
inline constexpr int32_t kOpenTypeToast = 1;  // ToastPopupStartClient

class IVeyLumenoBho : public IDispatch {
 public:
  static constexpr IID kIid = MakeGuid("D3E7B148-5A2F-4C96-B8D1-9E4A6C3B7F25");
  using Base = IDispatch;

  // 0: releases the container, leaves the window registry, disconnects
  // from the browser and destroys every document handler.
  virtual HRESULT Deinitialize() = 0;
  // 1: opens the service for a page; `param` is a controller handle or 0.
  virtual HRESULT Exec(intptr_t param) = 0;
  // 2: fills and submits the controller's inputs; 0 or an unknown handle
  // does nothing (S_OK).
  virtual HRESULT PutAccountInfo(const Bstr& user_id, const Bstr& passwd,
                                 intptr_t param) = 0;
  // 3: open type 0, Exec(0), then closes the toast at once.
  virtual HRESULT StartClient(IUnknown* document) = 0;
  // 4: the open type last set (kOpenTypeIcon initially).
  virtual HRESULT GetPopupOpenType(int32_t* open_type) = 0;
  // 5-7: the current toast's channel code, site key and category code;
  // without a toast S_OK and *out untouched.
  virtual HRESULT GetToastPopupChannelID(Bstr* channel_id) = 0;
  virtual HRESULT GetToastPopupSiteUrl(Bstr* site_url) = 0;
  virtual HRESULT GetToastPopupCtgCode(Bstr* ctg_code) = 0;
  // 8: shows the toast for a site key; S_FALSE when it is not shown.
  virtual HRESULT ToastPopupWindow(const Bstr& target_url) = 0;
  // 9: destroys the toast, if any.
  virtual HRESULT ToastPopupClose() = 0;
  // 10: the toast's display time, ms; 0 or less stops the auto-hide.
  virtual HRESULT ToastPopupDisplayTime(intptr_t param) = 0;
  // 11: writes SkipTime: 0, or now in minutes plus `param`.
  virtual HRESULT ToastPopupSkipMinute(intptr_t param) = 0;
  // 12: as StartClient with open type 1.
  virtual HRESULT ToastPopupStartClient(IUnknown* document) = 0;
  // 13: resizes the toast keeping its bottom-right corner.
  virtual HRESULT ToastPopupResizeWindow(int32_t width, int32_t height) = 0;
  // 14: called by each document handler at its teardown; does nothing.
  virtual HRESULT DocumentEventHandlerClose(IUnknown* document) = 0;
  // 15: statistics event 2 for every page with both inputs found.
  virtual HRESULT CloseIconBar(IUnknown* document) = 0;

 protected:
  ~IVeyLumenoBho() = default;
};

class IWebViewContainer : public IDispatch {
 public:
  static constexpr IID kIid = MakeGuid("C6A2D9F3-3E8B-4C51-9A74-5B1E7D3C8F62");
  using Base = IDispatch;

  virtual HRESULT GetClientId(Bstr* client_id) = 0;        // 0
  virtual HRESULT GetClientVersion(Bstr* client_ver) = 0;  // 1
  virtual HRESULT GetSiteCode(Bstr* site_code) = 0;        // 2
  virtual HRESULT GetCtgCode(Bstr* ctg_code) = 0;          // 3
  virtual HRESULT GetSubCode(Bstr* sub_code) = 0;          // 4
  virtual HRESULT GetPaymentInfo(const Bstr& phone_no,     // 5
                                 Bstr* payment_info) = 0;
  // 6: "id;password;code..." -> the two auth values and *auth_code;
  // S_FALSE with fewer than three tokens.
  virtual HRESULT PutAuthInfo(const Bstr& auth_info, Bstr* auth_code) = 0;
  virtual HRESULT InitCrypto(Bstr* seed) = 0;                            // 7
  virtual HRESULT EncryptText(const Bstr& plain, Bstr* encrypted) = 0;   // 8
  virtual HRESULT DecryptText(const Bstr& encrypted, Bstr* plain) = 0;   // 9
  virtual HRESULT PopupNewWindow(const Bstr& target_url, int32_t width,  // 10
                                 int32_t height) = 0;
  virtual HRESULT ResizeWindow(int32_t width, int32_t height) = 0;  // 11
  // 12: closes the view; with 0 hands the decrypted account to the stored
  // add-on's PutAccountInfo with the stored `param`.
  virtual HRESULT NotifyDone(int32_t res_code) = 0;
  // 13: ShowWebViewer_V2 with caller 0.
  virtual HRESULT ShowWebViewer(IVeyLumenoBho* bho, Hwnd parent,
                                const Bstr& channel_id, const Bstr& ctg_code,
                                intptr_t param) = 0;
  virtual HRESULT DisableAutoClosing() = 0;  // 14
  virtual HRESULT RestoreWebViewer() = 0;    // 15
  // 16: stores bho, codes and `param`; replaces the main view.
  virtual HRESULT ShowWebViewer_V2(IVeyLumenoBho* bho, Hwnd parent,
                                   const Bstr& channel_id, const Bstr& ctg_code,
                                   intptr_t param, int32_t caller) = 0;
  // 17: the stored add-on's open type; 0 without one.
  virtual HRESULT GetPopupOpenType(int32_t* open_type) = 0;

 protected:
  ~IWebViewContainer() = default;
};

}  // namespace corvane

#endif  // SIGNIN_VEY_LUMENO_INTERFACES_H_
