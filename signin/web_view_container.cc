#include "signin/web_view_container.h"

#include <algorithm>
#include <utility>

#include "core/identity/addon_identity.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_window.h"
#include "signin/web_view_container_external.h"

namespace corvane {
namespace {

HRESULT CopyOut(std::u16string_view text, Bstr* out) {
  if (!out) return E_POINTER;
  *out = Bstr(text);
  return S_OK;
}

// The tokens of `text` between ';' separators, empty ones included.
std::vector<std::u16string_view> SplitAtSemicolons(std::u16string_view text) {
  std::vector<std::u16string_view> tokens;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u';', start);
    tokens.push_back(text.substr(start, end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return tokens;
}

}  // namespace

CWebViewContainer::CWebViewContainer(const WebViewEnvironment& env)
    : env_(env), crypto_(env.keys) {
  ClientIdentity identity =
      ReadAddOnIdentity(env.settings, env.uuids, kSignInIdentityKey);
  client_id_ = std::move(identity.client_id);
  site_code_ = std::move(identity.site_code);
}

void CWebViewContainer::FinalRelease() { Shutdown(); }

void CWebViewContainer::Shutdown() {
  CloseMainView();
  popups_.clear();
  bho_ = nullptr;
}

void CWebViewContainer::CloseMainView() {
  std::vector<ComPtr<CMainViewDialog>> views = std::move(closing_views_);
  closing_views_.clear();
  if (main_view_) views.push_back(std::move(main_view_));
  main_view_ = nullptr;
  for (const ComPtr<CMainViewDialog>& view : views) {
    view->Detach();
    view->DestroyWindow();
  }
}

CMainViewDialog* CWebViewContainer::main_view() const {
  return main_view_ && main_view_->hwnd() ? main_view_.get() : nullptr;
}

std::vector<BrowserPopupWindow*> CWebViewContainer::popup_windows() const {
  std::vector<BrowserPopupWindow*> open;
  for (const auto& popup : popups_) {
    if (popup->is_open()) open.push_back(popup.get());
  }
  return open;
}

// --- Identity and codes ---

HRESULT CWebViewContainer::GetClientId(Bstr* out) {
  return CopyOut(client_id_, out);
}

HRESULT CWebViewContainer::GetClientVersion(Bstr* out) {
  return CopyOut(kVeyClientVersion, out);
}

HRESULT CWebViewContainer::GetSiteCode(Bstr* out) {
  return CopyOut(site_code_, out);
}

HRESULT CWebViewContainer::GetCtgCode(Bstr* out) {
  return CopyOut(ctg_code_, out);
}

HRESULT CWebViewContainer::GetSubCode(Bstr* out) {
  return CopyOut(kSubCode, out);
}

HRESULT CWebViewContainer::GetPaymentInfo(const Bstr& phone_no, Bstr* out) {
  if (!out) return E_POINTER;
  *out = Bstr(phone_no.str() + channel_code_);
  return S_OK;
}

HRESULT CWebViewContainer::GetPopupOpenType(int32_t* open_type) {
  if (!open_type) return E_POINTER;
  *open_type = kOpenTypeIcon;
  if (!bho_) return S_OK;
  return bho_->GetPopupOpenType(open_type);
}

// --- The account and the crypto channel ---

HRESULT CWebViewContainer::PutAuthInfo(const Bstr& auth_info, Bstr* auth_code) {
  if (!auth_code) return E_POINTER;
  const std::vector<std::u16string_view> tokens =
      SplitAtSemicolons(auth_info.view());
  if (!tokens.empty()) auth_value1_ = Bstr(tokens[0]);
  if (tokens.size() >= 2) auth_value2_ = Bstr(tokens[1]);
  if (tokens.size() < 3) return S_FALSE;
  *auth_code = Bstr(tokens[2]);
  return S_OK;
}

HRESULT CWebViewContainer::InitCrypto(Bstr* seed) {
  return crypto_.InitCrypto(seed);
}

HRESULT CWebViewContainer::EncryptText(const Bstr& plain, Bstr* encrypted) {
  return crypto_.EncryptText(plain, encrypted);
}

HRESULT CWebViewContainer::DecryptText(const Bstr& encrypted, Bstr* plain) {
  return crypto_.DecryptText(encrypted, plain);
}

HRESULT CWebViewContainer::NotifyDone(int32_t res_code) {
  // The add-on object may end the container from inside PutAccountInfo.
  ComPtr<CWebViewContainer> keep(this);
  res_code_ = res_code;
  if (main_view_) {
    ComPtr<CMainViewDialog> view = std::move(main_view_);
    main_view_ = nullptr;
    view->Detach();
    view->PostClose();
    // Kept until its window is gone, so Shutdown can still end it.
    closing_views_.push_back(std::move(view));
  }
  if (res_code != 0 || !bho_) return S_OK;
  Bstr user_id, password;
  crypto_.DecryptText(auth_value1_, &user_id);
  crypto_.DecryptText(auth_value2_, &password);
  // Handed over once: a later NotifyDone(0) must not fill them again.
  auth_value1_ = Bstr::Null();
  auth_value2_ = Bstr::Null();
  // Nothing readable (no account handed over, or not under this channel
  // key): fill nothing rather than submit an empty login.
  if (user_id.is_null() || password.is_null()) return S_OK;
  return bho_->PutAccountInfo(user_id, password, param_);
}

// --- The view ---

HRESULT CWebViewContainer::ShowWebViewer(IVeyLumenoBho* bho, Hwnd parent,
                                         const Bstr& channel_id,
                                         const Bstr& ctg_code, intptr_t param) {
  return ShowWebViewer_V2(bho, parent, channel_id, ctg_code, param, 0);
}

HRESULT CWebViewContainer::ShowWebViewer_V2(IVeyLumenoBho* bho, Hwnd parent,
                                            const Bstr& channel_id,
                                            const Bstr& ctg_code,
                                            intptr_t param, int32_t caller) {
  bho_ = bho;
  channel_code_ = channel_id.str();
  ctg_code_ = ctg_code.str();
  param_ = param;
  // A new sign-in starts without the account of the previous one, which
  // belonged to another page (and perhaps another site).
  auth_value1_ = Bstr::Null();
  auth_value2_ = Bstr::Null();
  CloseMainView();
  auto view = MakeComObject<CMainViewDialog>(
      env_.windows, this, env_.windows.service.ServiceUrl(kWebViewPagePath),
      caller);
  if (!view->Create(parent)) return E_FAIL;
  main_view_ = view;
  view->Show();
  return S_OK;
}

HRESULT CWebViewContainer::DisableAutoClosing() {
  if (CMainViewDialog* view = main_view()) view->set_auto_close(false);
  return S_OK;
}

HRESULT CWebViewContainer::RestoreWebViewer() {
  if (CMainViewDialog* view = main_view()) {
    view->set_auto_close(true);
    view->Show();
  }
  return S_OK;
}

HRESULT CWebViewContainer::ResizeWindow(int32_t width, int32_t height) {
  CMainViewDialog* view = main_view();
  if (!view) return S_FALSE;
  return view->Resize(width, height) ? S_OK : S_FALSE;
}

HRESULT CWebViewContainer::PopupNewWindow(const Bstr& target_url, int32_t width,
                                          int32_t height) {
  CMainViewDialog* view = main_view();
  if (!view) return S_FALSE;
  // Only the service's view page reaches this member, and it may open any
  // web page (an identity check, a terms page); what is not a web address
  // (script, data, file) could run in or read from the new window, so it
  // is refused.
  if (!IsWebAddress(target_url.view())) return S_FALSE;
  std::erase_if(popups_, [](const auto& popup) { return !popup->is_open(); });
  WindowManager& windows = env_.windows.desktop.windows();
  const Rect at = windows.GetWindowRect(view->hwnd()).value_or(Rect{});
  ComPtr<IDispatch> opener;
  ComPtr<IHtmlDocument> document;
  if (ComPtr<IWebBrowser> browser = view->web_browser();
      browser && browser->get_Document(&document) == S_OK && document) {
    ComPtr<IHtmlWindow> window;
    if (Succeeded(document->get_parentWindow(&window)) && window) {
      opener = window.As<IDispatch>();
    }
  }
  auto popup = std::make_unique<BrowserPopupWindow>(env_.windows.desktop,
                                                    env_.windows.browsers);
  if (!popup->Open(at.origin(), width, height, target_url.view(),
                   std::move(opener))) {
    return S_FALSE;
  }
  popups_.push_back(std::move(popup));
  return S_OK;
}

}  // namespace corvane
