// CWebViewContainer: the bridge between the sign-in add-on object and the
// service's sign-in page. The add-on object opens the page with
// ShowWebViewer_V2 (the site's channel and category codes and the login
// page's controller handle); the container shows it in a CMainViewDialog
// and is the page's window.external (IWebViewContainer). The page reads
// the identity and codes, sets up the crypto channel, hands over the
// account encrypted under the channel key (PutAuthInfo) and ends with
// NotifyDone: with 0 the container decrypts the account and gives it to the
// add-on object's PutAccountInfo together with the handle, which it never
// looks into; with any other code it only closes the view.
//
// The identity (client id, made and stored when missing; site code) is
// read once, at creation. Each ShowWebViewer replaces the view; closing the
// view keeps the container's values until the next one.
//
// The container's own IDispatch answers the whole member table (the
// add-on object's binding). The page gets it only through the view's
// external object, which answers only while the view shows a page on the
// service host.
//
// Ownership: one per add-on object, which holds the only lasting
// reference and calls Shutdown before letting it go. The add-on object
// given to ShowWebViewer is kept without a reference (it owns the
// container); Shutdown forgets it. The view's external object refers back
// to the container while the view's window exists. Threads: the tab's
// thread only.
#ifndef SIGNIN_WEB_VIEW_CONTAINER_H_
#define SIGNIN_WEB_VIEW_CONTAINER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "base/keys/crypto_keys.h"
#include "core/crypto/crypto_channel.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"
#include "signin/main_view_dialog.h"
#include "signin/vey_lumeno_interfaces.h"
#include "signin/web_view_container_window.h"

namespace corvane {

inline constexpr char16_t kWebViewPagePath[] = u"/html/dralo_view_ax.html";

struct WebViewEnvironment {
  ViewWindowEnvironment windows;
  const CryptoKeys& keys;
  SettingsStore& settings;
  UuidSource& uuids;
};

class CWebViewContainer
    : public ComClass<CWebViewContainer, IWebViewContainer> {
 public:
  static constexpr char16_t kDefaultChannelCode[] = u"ZZ01000000";
  static constexpr char16_t kDefaultCtgCode[] = u"1";
  static constexpr char16_t kSubCode[] = u"1";

  // Reads the identity from the settings store.
  explicit CWebViewContainer(const WebViewEnvironment& env);
  void FinalRelease();

  // Destroys the view and the windows opened from it and forgets the
  // add-on object; the container answers afterwards as if never shown.
  void Shutdown();

  // IDispatch: the whole member table.
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override;
  HRESULT Invoke(DISPID id, uint16_t flags, std::span<const Variant> args,
                 Variant* result) override;

  // IWebViewContainer.
  HRESULT GetClientId(Bstr* client_id) override;
  HRESULT GetClientVersion(Bstr* client_ver) override;
  HRESULT GetSiteCode(Bstr* site_code) override;
  HRESULT GetCtgCode(Bstr* ctg_code) override;
  HRESULT GetSubCode(Bstr* sub_code) override;
  HRESULT GetPaymentInfo(const Bstr& phone_no, Bstr* payment_info) override;
  HRESULT PutAuthInfo(const Bstr& auth_info, Bstr* auth_code) override;
  HRESULT InitCrypto(Bstr* seed) override;
  HRESULT EncryptText(const Bstr& plain, Bstr* encrypted) override;
  HRESULT DecryptText(const Bstr& encrypted, Bstr* plain) override;
  HRESULT PopupNewWindow(const Bstr& target_url, int32_t width,
                         int32_t height) override;
  HRESULT ResizeWindow(int32_t width, int32_t height) override;
  HRESULT NotifyDone(int32_t res_code) override;
  HRESULT ShowWebViewer(IVeyLumenoBho* bho, Hwnd parent, const Bstr& channel_id,
                        const Bstr& ctg_code, intptr_t param) override;
  HRESULT DisableAutoClosing() override;
  HRESULT RestoreWebViewer() override;
  HRESULT ShowWebViewer_V2(IVeyLumenoBho* bho, Hwnd parent,
                           const Bstr& channel_id, const Bstr& ctg_code,
                           intptr_t param, int32_t caller) override;
  HRESULT GetPopupOpenType(int32_t* open_type) override;

  // --- State, for tests and the add-on object ---
  // The current view with a window, or null.
  CMainViewDialog* main_view() const;
  const std::u16string& client_id() const { return client_id_; }
  const std::u16string& channel_code() const { return channel_code_; }
  intptr_t param() const { return param_; }
  int32_t res_code() const { return res_code_; }
  // Windows opened by PopupNewWindow that still exist.
  std::vector<BrowserPopupWindow*> popup_windows() const;

 private:
  void CloseMainView();

  WebViewEnvironment env_;
  IVeyLumenoBho* bho_ = nullptr;  // not referenced: it owns the container
  std::u16string client_id_;
  std::u16string channel_code_ = kDefaultChannelCode;
  std::u16string site_code_;
  std::u16string ctg_code_ = kDefaultCtgCode;
  Bstr auth_value1_;
  Bstr auth_value2_;
  intptr_t param_ = 0;
  int32_t res_code_ = 0;
  ComPtr<CMainViewDialog> main_view_;
  // Views told to close whose windows may still be waiting for the message.
  std::vector<ComPtr<CMainViewDialog>> closing_views_;
  CryptoChannel crypto_;
  std::vector<std::unique_ptr<BrowserPopupWindow>> popups_;
};

}  // namespace corvane

#endif  // SIGNIN_WEB_VIEW_CONTAINER_H_
