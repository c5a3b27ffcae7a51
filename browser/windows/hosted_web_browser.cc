/*
 * Wraps a page model's IWebBrowser so it behaves as a hosted browser control. A CRelay advised on
 * the inner browser forwards its events here. The wrapper reports itself as the browser for the
 * inner browser's own events and turns Chromium error pages, and documents with HTTP status 400 or
 * above, into NavigateError. It then fans the events out to its own sinks. Most properties pass
 * straight to the inner browser, while plain Navigate2 and Quit go through the DevTools page
 * session. Detach cuts the relay, sinks and hooks, after which Navigate2, Quit and Advise fail.
 */
#include "browser/windows/hosted_web_browser.h"

#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Where Chromium shows a navigation that failed.
bool IsErrorPage(const Variant& url) {
  const Bstr* text = url.AsBstr();
  // Only string URLs with the "chrome-error:" scheme count; an empty or non-string variant is not
  // an error page.
  return text && text->view().starts_with(u"chrome-error:");
}

}  // namespace

// Connected to the page model's browser; passes its events to the owner
// while there is one.
class CHostedWebBrowser::CRelay : public ComClass<CRelay, IWebBrowserEvents> {
 public:
  explicit CRelay(CHostedWebBrowser* owner) : owner_(owner) {}
  // After this, events still arriving from the inner browser are dropped instead of reaching a
  // detached owner.
  void Forget() { owner_ = nullptr; }

  void BeforeNavigate2(IWebBrowser* browser, const Variant& url,
                       const Bstr& post_data, bool* cancel) override {
    if (owner_) owner_->OnBeforeNavigate2(browser, url, post_data, cancel);
  }
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override {
    if (owner_) owner_->OnNavigateComplete2(browser, url);
  }
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override {
    if (owner_) owner_->OnDocumentComplete(browser, url);
  }
  void DownloadComplete() override {
    if (owner_) owner_->OnDownloadComplete();
  }
  // The inner browser's window-state, error and closing events are not forwarded; this class
  // raises NavigateError and WindowClosing itself.
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override {
    if (owner_) owner_->OnQuit();
  }
  void NavigateError(IWebBrowser*, const Variant&, const Variant&, int32_t,
                     bool*) override {}
  void WindowClosing(bool, bool*) override {}

 private:
  CHostedWebBrowser* owner_;
};

CHostedWebBrowser::CHostedWebBrowser(ComPtr<IWebBrowser> inner,
                                     std::shared_ptr<DevToolsSession> page,
                                     Hooks hooks)
    : inner_(std::move(inner)),
      page_(std::move(page)),
      hooks_(std::move(hooks)),
      relay_(MakeComObject<CRelay>(this)) {
  // On failure the cookie stays 0. Advise then refuses sinks with E_FAIL, and Detach skips
  // Unadvise.
  if (inner_ && Failed(inner_->Advise(relay_.get(), &relay_cookie_))) {
    relay_cookie_ = 0;
  }
}

CHostedWebBrowser::~CHostedWebBrowser() { Detach(); }

void CHostedWebBrowser::Detach() {
  // Makes Detach idempotent, so the destructor can call it again.
  if (!relay_) return;
  // Forgetting first means an event raised during Unadvise is no longer forwarded.
  relay_->Forget();
  if (inner_ && relay_cookie_) inner_->Unadvise(relay_cookie_);
  relay_cookie_ = 0;
  relay_ = nullptr;
  sinks_.clear();
  hooks_ = Hooks();
}

// Callbacks iterate this copy, so a sink that calls Advise or Unadvise mid-event does not
// invalidate the loop. Each copied pointer also keeps its sink alive.
std::vector<ComPtr<IWebBrowserEvents>> CHostedWebBrowser::Sinks() const {
  std::vector<ComPtr<IWebBrowserEvents>> sinks;
  for (const auto& [cookie, sink] : sinks_) sinks.push_back(sink);
  return sinks;
}

IWebBrowser* CHostedWebBrowser::Outer(IWebBrowser* browser) {
  // Events from the inner browser report this wrapper; any other browser is passed through
  // unchanged.
  return IsSameObject(browser, inner_.get()) ? this : browser;
}

void CHostedWebBrowser::OnBeforeNavigate2(IWebBrowser* browser,
                                          const Variant& url,
                                          const Bstr& post_data, bool* cancel) {
  // Keeps this object alive even if a sink releases the last outside reference during its
  // callback.
  ComPtr<CHostedWebBrowser> self(this);
  IWebBrowser* outer = Outer(browser);
  if (outer == this) {
    const Bstr* text = url.AsBstr();
    // Error-page URLs do not overwrite pending_url_, so a failed navigation still reports the
    // address that failed.
    if (!IsErrorPage(url)) pending_url_ = text ? text->str() : u"";
    suppress_document_ = false;
  }
  for (const auto& sink : Sinks()) {
    sink->BeforeNavigate2(outer, url, post_data, cancel);
  }
}

void CHostedWebBrowser::OnNavigateComplete2(IWebBrowser* browser,
                                            const Variant& url) {
  ComPtr<CHostedWebBrowser> self(this);
  IWebBrowser* outer = Outer(browser);
  if (outer == this) {
    const bool error_page = IsErrorPage(url);
    // The page's status is only queried for real documents; 0 means none was found.
    const int32_t status = error_page ? 0 : DocumentHttpStatus();
    // For example, a document with status 404 raises NavigateError with its own URL and 404, while
    // an error page raises it with the pending URL and kNavigateErrorStatus. Only a cancel from a
    // sink hides this NavigateComplete2 and the next DocumentComplete.
    if ((error_page || status >= 400) &&
        RaiseNavigateError(error_page ? Variant(pending_url_) : url,
                           error_page ? kNavigateErrorStatus : status)) {
      suppress_document_ = true;
      return;
    }
  }
  // The new-document hook runs only for the top-level browser and only when the navigation was not
  // hidden.
  if (outer == this && hooks_.on_new_document) hooks_.on_new_document();
  for (const auto& sink : Sinks()) sink->NavigateComplete2(outer, url);
}

void CHostedWebBrowser::OnDocumentComplete(IWebBrowser* browser,
                                           const Variant& url) {
  ComPtr<CHostedWebBrowser> self(this);
  IWebBrowser* outer = Outer(browser);
  if (outer == this) {
    if (suppress_document_) {
      // Hides exactly one DocumentComplete, along with its hook, after a cancelled error.
      suppress_document_ = false;
      return;
    }
    if (hooks_.on_document_complete) hooks_.on_document_complete();
  }
  for (const auto& sink : Sinks()) sink->DocumentComplete(outer, url);
}

int32_t CHostedWebBrowser::DocumentHttpStatus() {
  // The committed document's own response, as the page's navigation
  // timing keeps it (0 for documents that came without one).
  Json::Value params(Json::objectValue);
  // Reads the response status from the navigation timing entry, falling back to 0 when there is
  // none.
  params["expression"] =
      "(performance.getEntriesByType('navigation')[0] || {}).responseStatus"
      " || 0";
  params["returnByValue"] = true;
  // A synchronous call bounded by kStatusTimeoutMs. A failure, a timeout or a non-integer value
  // all give 0, which counts as no error.
  const DevToolsReply reply =
      page_->Call("Runtime.evaluate", params, kStatusTimeoutMs);
  if (!reply.ok()) return 0;
  const Json::Value& value = reply.result()["result"]["value"];
  return value.isInt() ? value.asInt() : 0;
}

bool CHostedWebBrowser::RaiseNavigateError(const Variant& url, int32_t status) {
  bool cancel = false;
  for (const auto& sink : Sinks()) {
    // Every sink writes the same flag, so the result is whatever it holds after the last sink.
    sink->NavigateError(this, url, Variant(u""), status, &cancel);
  }
  return cancel;
}

void CHostedWebBrowser::OnDownloadComplete() {
  ComPtr<CHostedWebBrowser> self(this);
  for (const auto& sink : Sinks()) sink->DownloadComplete();
}

void CHostedWebBrowser::OnQuit() {
  ComPtr<CHostedWebBrowser> self(this);
  for (const auto& sink : Sinks()) sink->OnQuit();
}

void CHostedWebBrowser::RaiseWindowClosing() {
  ComPtr<CHostedWebBrowser> self(this);
  bool cancel = false;
  for (const auto& sink : Sinks()) sink->WindowClosing(false, &cancel);
  // The owner's close hook runs only when no sink left cancel set.
  if (!cancel && hooks_.on_close) hooks_.on_close();
}

HRESULT CHostedWebBrowser::get_Document(ComPtr<IHtmlDocument>* out) {
  // Property calls like this one go straight to the inner browser and, unlike Navigate2 and Quit,
  // do not check for Detach.
  return inner_->get_Document(out);
}
HRESULT CHostedWebBrowser::get_Busy(bool* out) { return inner_->get_Busy(out); }
HRESULT CHostedWebBrowser::get_HWND(WindowId* out) {
  return inner_->get_HWND(out);
}
HRESULT CHostedWebBrowser::get_TabWindow(WindowId* out) {
  return inner_->get_TabWindow(out);
}
HRESULT CHostedWebBrowser::get_ContentWindow(WindowId* out) {
  return inner_->get_ContentWindow(out);
}

HRESULT CHostedWebBrowser::Navigate2(std::u16string_view url,
                                     const Bstr& post_data) {
  if (!relay_) return E_FAIL;
  // Navigations with a non-empty POST body still go through the inner browser.
  if (!post_data.is_null() && !post_data.str().empty()) {
    return inner_->Navigate2(url, post_data);
  }
  // The page model's Navigate2 fails when the navigation ends on the error
  // page; a control reports that as NavigateError instead.
  Json::Value params(Json::objectValue);
  params["url"] = ToUtf8(url);
  // Success means only that the call was answered; a navigation ending on an error page still
  // returns S_OK and shows up as NavigateError.
  const DevToolsReply reply = page_->Call("Page.navigate", params);
  return reply.ok() ? S_OK : E_FAIL;
}

HRESULT CHostedWebBrowser::put_Width(int32_t pixels) {
  return inner_->put_Width(pixels);
}
HRESULT CHostedWebBrowser::put_Height(int32_t pixels) {
  return inner_->put_Height(pixels);
}
HRESULT CHostedWebBrowser::get_Width(int32_t* out) {
  return inner_->get_Width(out);
}
HRESULT CHostedWebBrowser::get_Height(int32_t* out) {
  return inner_->get_Height(out);
}
HRESULT CHostedWebBrowser::put_Visible(bool visible) {
  return inner_->put_Visible(visible);
}
HRESULT CHostedWebBrowser::get_Visible(bool* out) {
  return inner_->get_Visible(out);
}
HRESULT CHostedWebBrowser::put_Silent(bool silent) {
  return inner_->put_Silent(silent);
}
HRESULT CHostedWebBrowser::get_Silent(bool* out) {
  return inner_->get_Silent(out);
}
HRESULT CHostedWebBrowser::ExecWB(uint32_t command, uint32_t option,
                                  const Variant& in, Variant* out) {
  return inner_->ExecWB(command, option, in, out);
}

HRESULT CHostedWebBrowser::Quit() {
  // The control stays; only what is loading stops.
  if (!relay_) return E_FAIL;
  // Sent without waiting for a reply.
  page_->Send("Page.stopLoading", Json::Value(), nullptr);
  return S_OK;
}

HRESULT CHostedWebBrowser::PostKeyMessage(const KeyMessage& message) {
  return inner_->PostKeyMessage(message);
}

HRESULT CHostedWebBrowser::Advise(IWebBrowserEvents* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  // Sinks are refused once detached, or when the relay could never be advised.
  if (!relay_ || !relay_cookie_) return E_FAIL;
  *cookie = next_cookie_++;
  sinks_.emplace_back(*cookie, ComPtr<IWebBrowserEvents>(sink));
  return S_OK;
}

// Removes the first sink with this cookie. An unknown cookie, or any cookie after Detach has
// cleared the list, gives E_INVALIDARG.
HRESULT CHostedWebBrowser::Unadvise(uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      sinks_.erase(it);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

}  // namespace corvane
