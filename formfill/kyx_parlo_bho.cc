/*
 * Browser add-on object that follows one browser tab: SetSite connects an event sink to the tab's
 * browser, and the navigation events keep one CDocumentEventHandler per page address for pages the
 * catalogue matches. OnBeforeNavigate2 detaches every handler, OnNavigateComplete2 creates the
 * page's handler, OnDownloadComplete asks the handlers to place their start buttons, and
 * OnDocumentComplete publishes the script object on the page. Script calls open and close the
 * client overlay on one client document, report the chosen catalogue entry's codes, store user
 * data, and fill it into the client page when NotifyDone reports success. Popup navigation is
 * allowed only for service or partner addresses. A null site or FinalRelease runs Teardown.
 */
#include "formfill/kyx_parlo_bho.h"

#include "core/crypto/client_crypto.h"
#include "core/identity/addon_identity.h"
#include "core/text/text_case.h"
#include "core/text/text_convert.h"
#include "formfill/client_overlay.h"
#include "formfill/user_info.h"
#include "platform/api/page/page.h"

namespace corvane {

namespace {

// The URL argument of an event: its text, or nothing when the event must
// be ignored (not a text, or one of the skipped addresses).
const Bstr* UsableUrl(const Variant& url) {
  // An argument that is not a text is ignored.
  const Bstr* text = url.AsBstr();
  if (!text) return nullptr;
  const std::u16string_view s = text->view();
  // Only exact matches are skipped: "javascript:void(0)" or "about:blank#x" pass, and an empty
  // text is returned as usable.
  if (!s.empty() &&
      (s == u"about:blank" || s == u"about:Tabs" || s == u"javascript")) {
    return nullptr;
  }
  return text;
}

// Null when object is null or does not expose IHtmlDocument.
ComPtr<IHtmlDocument> DocumentOf(IUnknown* object) {
  ComPtr<IHtmlDocument> document;
  if (object) {
    object->QueryInterface(IHtmlDocument::kIid,
                           document.ReleaseAndGetAddressOf());
  }
  return document;
}

// Null when there is no browser or get_Document fails.
ComPtr<IHtmlDocument> BrowserDocument(IWebBrowser* browser) {
  ComPtr<IHtmlDocument> document;
  if (!browser || Failed(browser->get_Document(&document))) return nullptr;
  return document;
}

bool HasHostPrefix(std::u16string_view address, std::u16string_view base) {
  if (base.empty() || address.size() < base.size()) return false;
  if (AsciiLower(address.substr(0, base.size())) != AsciiLower(base)) {
    return false;
  }
  if (address.size() == base.size()) return true;
  const char16_t next = address[base.size()];
  return next == u'/' || next == u'?' || next == u'#';
}

std::u16string HttpsForm(const std::string& base) {
  std::u16string host = ToWide(base);
  const size_t scheme_end = host.find(u"://");
  if (scheme_end == std::u16string::npos) return u"";
  return u"https://" + host.substr(scheme_end + 3);
}

}  // namespace

// Each of the two hosts is tried as configured and in its https form, so an http host also admits
// its https pages.
bool IsServiceOrPartnerAddress(const ServiceContext& service,
                               std::u16string_view address) {
  for (const std::string* base :
       {&service.service_host, &service.partner_host}) {
    if (HasHostPrefix(address, ToWide(*base)) ||
        HasHostPrefix(address, HttpsForm(*base))) {
      return true;
    }
  }
  return false;
}

CKyxParloBho::CKyxParloBho(const KyxParloEnvironment& env)
    : env_(env), crypto_(env.keys), popup_(env_.popup, *this) {
  // The client id and site code are read once, here; the getters below report these values
  // unchanged.
  ClientIdentity identity =
      ReadAddOnIdentity(env.settings, env.uuids, kFormFillIdentityKey);
  client_id_ = std::move(identity.client_id);
  site_code_ = std::move(identity.site_code);
}

CKyxParloBho::~CKyxParloBho() = default;

// The sink is disconnected only after Teardown has unadvised it from the browser.
void CKyxParloBho::FinalRelease() {
  Teardown();
  if (sink_) sink_->Disconnect();
}

// --- Site ---

HRESULT CKyxParloBho::SetSite(IUnknown* site) {
  // Releasing the handlers may drop the last other reference.
  ComPtr<CKyxParloBho> keep(this);
  // A null site detaches the object: the connection, client document and handlers are released,
  // then the site.
  if (!site) {
    Teardown();
    site_ = nullptr;
    return S_OK;
  }
  ComPtr<IWebBrowser> browser;
  site->QueryInterface(IWebBrowser::kIid, browser.ReleaseAndGetAddressOf());
  // A site without IWebBrowser changes nothing and gets S_FALSE.
  if (!browser) return S_FALSE;
  // Moving to a different browser first unadvises the old one, so the sink never stays connected
  // to two browsers.
  if (sink_connected_ && !IsSameObject(browser, browser_)) Teardown();
  browser_ = browser;
  if (!sink_connected_) {
    // The sink object is created once and reused by later connections.
    if (!sink_) sink_ = MakeComObject<BrowserEventSink<CKyxParloBho>>(this);
    uint32_t cookie = 0;
    // When Advise fails, browser_ is already replaced but the sink stays unconnected and site_
    // keeps its old value.
    if (Failed(browser_->Advise(sink_.get(), &cookie))) return S_FALSE;
    sink_cookie_ = cookie;
    sink_connected_ = true;
  }
  site_ = ComPtr<IUnknown>(site);
  return S_OK;
}

// The out pointer is cleared before any failure return, so callers never see a stale interface.
HRESULT CKyxParloBho::GetSite(const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!site_) return E_FAIL;
  return site_->QueryInterface(iid, out);
}

// Both safety calls are handed to safety_ together with this object's IUnknown.
HRESULT CKyxParloBho::GetInterfaceSafetyOptions(const IID& iid,
                                                uint32_t* supported,
                                                uint32_t* enabled) {
  return safety_.Get(*GetUnknown(), iid, supported, enabled);
}

HRESULT CKyxParloBho::SetInterfaceSafetyOptions(const IID& iid, uint32_t mask,
                                                uint32_t enabled) {
  return safety_.Set(*GetUnknown(), iid, mask, enabled);
}

void CKyxParloBho::Teardown() {
  // The popup is closed before the sink is unadvised and before the handlers go.
  popup_.ClosePopup();
  if (sink_connected_) {
    if (browser_) browser_->Unadvise(sink_cookie_);
    sink_cookie_ = 0;
    browser_ = nullptr;
    sink_connected_ = false;
  }
  client_document_ = nullptr;
  // The handlers hold this object's interface: detach and release them
  // here, or the tab's last pages would keep the object alive for good.
  DetachAll();
}

void CKyxParloBho::DetachAll() {
  // The table is moved out and cleared before any Detach runs, so handlers_ is already empty while
  // they run.
  HandlerTable handlers = std::move(handlers_);
  handlers_.clear();
  for (auto& [address, handler] : handlers) handler->Detach();
}

// --- Browser events ---

void CKyxParloBho::OnBeforeNavigate2(IWebBrowser* browser, const Variant& url) {
  // Any navigation of this object's own browser detaches every handler, not only the one for the
  // address being left.
  if (!UsableUrl(url)) return;
  if (!browser || !IsSameObject(browser, browser_.get())) return;
  DetachAll();
}

void CKyxParloBho::OnNavigateComplete2(IWebBrowser* browser,
                                       const Variant& url) {
  const Bstr* address = UsableUrl(url);
  if (!address) return;
  ComPtr<IHtmlDocument> document = BrowserDocument(browser);
  if (!document) return;
  // Pages with no catalogue entries get no handler at all.
  const CatalogueEntryList* entries =
      env_.catalogue.FindSiteEntries(document.get());
  if (!entries) return;
  // A second completion for the same address detaches the old handler before its replacement is
  // attached.
  if (auto it = handlers_.find(address->str()); it != handlers_.end()) {
    ComPtr<CDocumentEventHandler> old = std::move(it->second);
    handlers_.erase(it);
    old->Detach();
  }
  // The handler's FormFiller shares the environment's service, field-list cache and message loop.
  auto handler = MakeComObject<CDocumentEventHandler>(
      env_.service, env_.field_lists, env_.loop);
  handler->Attach(ComPtr<IKyxParloBho>(this), document.get(), entries);
  handlers_[address->str()] = std::move(handler);
}

// The script object is published on every usable document, whether the catalogue knows the page or
// not.
void CKyxParloBho::OnDocumentComplete(IWebBrowser* browser,
                                      const Variant& url) {
  if (!UsableUrl(url)) return;
  ComPtr<IHtmlDocument> document = BrowserDocument(browser);
  if (document) InstallWebInterface(document.get());
}

void CKyxParloBho::OnDownloadComplete() {
  if (!browser_) return;
  bool busy = true;
  // Start buttons are placed only once the browser reports it is not busy; a failed query also
  // skips placement.
  if (Failed(browser_->get_Busy(&busy)) || busy) return;
  // A placement may run page code; work on a copy of the table.
  std::vector<ComPtr<CDocumentEventHandler>> handlers;
  for (auto& [address, handler] : handlers_) handlers.push_back(handler);
  for (auto& handler : handlers) handler->TryPlaceStartButton();
}

void CKyxParloBho::OnWindowStateChanged(uint32_t flags) {
  // True is passed only when flags is exactly 3; every other value passes false.
  popup_.ShowPopup(flags == 3);
}

// --- Script interface ---

bool CKyxParloBho::IsTrusted(std::u16string_view address) const {
  return IsServiceOrPartnerAddress(env_.service, address);
}

HRESULT CKyxParloBho::InstallWebInterface(IUnknown* object) {
  ComPtr<IHtmlDocument> document = DocumentOf(object);
  if (!document) return S_FALSE;
  ComPtr<IHtmlWindow> window;
  // A document without a parent window gets no script object.
  if (Failed(document->get_parentWindow(&window)) || !window) return S_FALSE;
  Bstr url;
  // An unreadable URL counts as the empty address, which no host prefix matches.
  if (Failed(document->get_URL(&url))) url = Bstr();
  const bool trusted = IsTrusted(url.view());
  auto script = MakeComObject<CKyxScriptObject>(ComPtr<IKyxParloBho>(this),
                                                [trusted] { return trusted; });
  return PublishScriptObject(document.get(), kKyxScriptObjectName,
                             ComPtr<IDispatch>(script.get()));
}

HRESULT CKyxParloBho::StartClient(IUnknown* object) {
  ComPtr<IHtmlDocument> document = DocumentOf(object);
  if (!document) return S_FALSE;
  // Only one overlay is kept: a previous client document's overlay is removed first.
  if (client_document_) CloseClient();
  client_document_ = document;
  return InsertClientOverlay(document.get(), env_.service);
}

HRESULT CKyxParloBho::CloseClient() {
  if (!client_document_) return S_FALSE;
  // client_document_ is emptied before the removal runs, so a call made during the removal sees no
  // client.
  ComPtr<IHtmlDocument> document = std::move(client_document_);
  client_document_ = nullptr;
  return RemoveClientOverlay(document.get());
}

HRESULT CKyxParloBho::ResizeWindow(int32_t width, int32_t height) {
  if (!client_document_) return S_FALSE;
  return ResizeClientFrame(client_document_.get(), width, height);
}

HRESULT CKyxParloBho::GetClientId(Bstr* out) {
  if (!out) return E_POINTER;
  *out = client_id_.empty() ? Bstr::Null() : Bstr(client_id_);
  return S_OK;
}

HRESULT CKyxParloBho::GetClientVersion(Bstr* out) {
  if (!out) return E_POINTER;
  *out = Bstr(kKyxClientVersion);
  return S_OK;
}

HRESULT CKyxParloBho::GetSiteCode(Bstr* out) {
  if (!out) return E_POINTER;
  // Always set ("0C" by default); a stored empty value is reported as the
  // empty text.
  *out = Bstr(site_code_);
  return S_OK;
}

// Linear search for the handler whose page is the client document; null without a client document
// or such a handler.
CDocumentEventHandler* CKyxParloBho::ClientPage() {
  if (!client_document_) return nullptr;
  for (const auto& [address, handler] : handlers_) {
    if (IsSameObject(handler->document(), client_document_.get())) {
      return handler.get();
    }
  }
  return nullptr;
}

// field selects which code of the chosen entry is read. Without a client page, no_page_default is
// written when given and S_FALSE is returned. With a page, an empty code reads as empty_default.
HRESULT CKyxParloBho::PageCode(std::u16string CatalogueEntry::*field,
                               const char16_t* empty_default,
                               const char16_t* no_page_default, Bstr* out) {
  if (!out) return E_POINTER;
  CDocumentEventHandler* page = ClientPage();
  if (!page) {
    if (no_page_default) *out = Bstr(no_page_default);
    return S_FALSE;
  }
  const std::u16string& value = page->chosen_entry().*field;
  *out = value.empty() ? Bstr(empty_default) : Bstr(value);
  return S_OK;
}

HRESULT CKyxParloBho::GetSubCode(Bstr* out) {
  return PageCode(&CatalogueEntry::sub_code, u"0", u"0", out);
}
HRESULT CKyxParloBho::GetChannelCode(Bstr* out) {
  return PageCode(&CatalogueEntry::site_code, u"0000000000", u"0000000000",
                  out);
}
HRESULT CKyxParloBho::GetServiceCode(Bstr* out) {
  // No no-page default here: without a client page, out is left as the caller passed it.
  return PageCode(&CatalogueEntry::service_code, u"TM", nullptr, out);
}
HRESULT CKyxParloBho::GetCtgCode(Bstr* out) {
  return PageCode(&CatalogueEntry::ctg_code, u"1", u"1", out);
}

bool CKyxParloBho::StoreUserInfo(const Bstr& user_info) {
  // The values are hexadecimal texts, so UTF-8 carries the text unchanged.
  return ReadUserInfo(env_.keys, ToUtf8(user_info.view()), &user_info_);
}

HRESULT CKyxParloBho::PutUserInfo(const Bstr& user_info) {
  return StoreUserInfo(user_info) ? S_OK : S_FALSE;
}

int CKyxParloBho::FillFromUserInfo() {
  // The reference keeps the handler alive while the fill pumps the tab's loop and runs page code.
  ComPtr<CDocumentEventHandler> page(ClientPage());
  // 1 means there was no client page to fill; 0 means the fill ran.
  if (!page) return 1;
  FillUserInfo(page->form_filler(), user_info_,
               [&page](bool on) { page->set_fill_in_progress(on); });
  return 0;
}

HRESULT CKyxParloBho::NotifyDone(int32_t result_code) {
  // Holds this object across the fill and the overlay removal, which both run page code.
  ComPtr<CKyxParloBho> keep(this);
  // The overlay is closed whatever the result; only result 0 fills first.
  if (result_code == 0) FillFromUserInfo();
  CloseClient();
  return S_OK;
}

HRESULT CKyxParloBho::GetPhoneNo(const Bstr& phone_no, Bstr* token) {
  return corvane::GetPhoneNo(env_.keys, phone_no, token);
}

HRESULT CKyxParloBho::InitCrypto(Bstr* seed) {
  if (!seed) return E_POINTER;
  return crypto_.InitCrypto(seed);
}

HRESULT CKyxParloBho::EncryptText(const Bstr& plain, Bstr* cipher) {
  if (!cipher) return E_POINTER;
  return crypto_.EncryptText(plain, cipher);
}

HRESULT CKyxParloBho::DecryptText(const Bstr& cipher, Bstr* plain) {
  if (!plain) return E_POINTER;
  return crypto_.DecryptText(cipher, plain);
}

HRESULT CKyxParloBho::DocumentEventHandlerClose(IUnknown* object) {
  // Nothing to do without an open popup.
  CPopupDialog* popup = popup_.popup();
  if (!popup) return S_OK;
  ComPtr<IHtmlDocument> document = DocumentOf(object);
  if (!document) return S_OK;
  Bstr url;
  if (Failed(document->get_URL(&url)) || url.view().empty()) return S_OK;
  // Only the page that opened the popup closes it; every path returns S_OK.
  if (url.str() == popup->opener_address()) popup_.ClosePopup();
  return S_OK;
}

// --- Popup ---

HRESULT CKyxParloBho::PopupNewWindow(const Bstr& url, int32_t width,
                                     int32_t height) {
  // Other addresses are ignored and still get S_OK.
  if (IsTrusted(url.view())) popup_.OpenPopup(url.view(), width, height);
  return S_OK;
}

HRESULT CKyxParloBho::PopupFloatingWindow(IUnknown* object, const Bstr& url,
                                          int32_t width, int32_t height) {
  if (!IsTrusted(url.view())) return S_OK;
  ComPtr<IHtmlDocument> document = DocumentOf(object);
  // The floating popup is opened even when object is not a document.
  popup_.OpenFloatingPopup(document.get(), url.view(), width, height);
  if (document) {
    // The document becomes the client document, so ClientPage finds its handler and that handler
    // adopts the page's first catalogue entry.
    client_document_ = document;
    if (CDocumentEventHandler* page = ClientPage()) {
      if (const CatalogueEntryList* entries =
              env_.catalogue.FindSiteEntries(document.get());
          entries && !entries->empty()) {
        page->CompleteChosenEntry(entries->front());
      }
    }
  }
  return S_OK;
}

HRESULT CKyxParloBho::PopupResize(int32_t width, int32_t height) {
  popup_.ResizeClientArea(width, height);
  return S_OK;
}

HRESULT CKyxParloBho::PopupClose() {
  popup_.ClosePopup();
  return S_OK;
}

HRESULT CKyxParloBho::PopupNavigate(const Bstr& url) {
  if (IsTrusted(url.view())) popup_.NavigatePopup(url.view());
  return S_OK;
}

HRESULT CKyxParloBho::PopupResizeNavigate(int32_t width, int32_t height,
                                          const Bstr& url,
                                          const Bstr& post_data) {
  if (IsTrusted(url.view())) {
    popup_.ShowLoadingThenNavigate(width, height, url.view(), post_data);
  }
  return S_OK;
}

HRESULT CKyxParloBho::PopupTitleMargin(int32_t left, int32_t top, int32_t right,
                                       int32_t height) {
  popup_.SetTitleMargin(left, top, right, height);
  return S_OK;
}

HRESULT CKyxParloBho::PopupMouseWheelEnable(int32_t enable) {
  popup_.SetMouseWheel(enable);
  return S_OK;
}

std::u16string CKyxParloBho::PopupPageAddress() {
  CPopupDialog* popup = popup_.popup();
  // The empty text when there is no popup, no document or no readable URL.
  if (!popup) return u"";
  ComPtr<IHtmlDocument> document = BrowserDocument(popup->web_browser().get());
  Bstr url;
  if (!document || Failed(document->get_URL(&url))) return u"";
  return url.str();
}

ComPtr<IDispatch> CKyxParloBho::PopupExternal() {
  // Bound to whatever page the popup shows when it calls.
  auto script = MakeComObject<CKyxScriptObject>(
      ComPtr<IKyxParloBho>(this),
      [this] { return IsTrusted(PopupPageAddress()); });
  return ComPtr<IDispatch>(script.get());
}

// --- Properties ---

HRESULT CKyxParloBho::PutProperty(const Bstr& key, const Bstr& value) {
  // A later value for the same key replaces the earlier one.
  properties_[key.str()] = value.str();
  return S_OK;
}

HRESULT CKyxParloBho::GetProperty(const Bstr& key, Bstr* value) {
  if (!value) return E_POINTER;
  *value = Bstr(properties_[key.str()]);
  return S_OK;
}

HRESULT CKyxParloBho::ClearProperty() {
  properties_.clear();
  return S_OK;
}

}  // namespace corvane
