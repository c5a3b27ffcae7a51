/*
 * Implements CMemoryBrowser. Its getters and setters only store and report values in fields.
 * Navigate2 records requests for a driver, which collects them with TakePendingNavigation and
 * shows pages through LoadDocument. Event sinks are kept as cookie and sink pairs, and each event
 * is delivered through ForEachSink.
 */
#include "platform/memory/page/memory_browser.h"

#include <algorithm>

#include "platform/memory/page/memory_document.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/page/out_param.h"

namespace corvane {

CMemoryBrowser* AsMemoryBrowser(IUnknown* browser) {
  return dynamic_cast<CMemoryBrowser*>(browser);
}

CMemoryBrowser::CMemoryBrowser(MessageLoop& loop, BrowserWindows windows)
    : loop_(loop), windows_(windows) {}

// The shown page is unloaded before the browser drops its reference to it, and then every
// connected sink is released.
void CMemoryBrowser::FinalRelease() {
  if (page_) page_->Unload();
  page_.reset();
  sinks_.clear();
}

HRESULT CMemoryBrowser::get_Document(ComPtr<IHtmlDocument>* out) {
  if (!out) return E_POINTER;
  // When no page is shown, the call succeeds with S_FALSE and a null document rather than failing.
  if (!page_) {
    *out = nullptr;
    return S_FALSE;
  }
  return SetOutObject(out, page_->Document());
}

HRESULT CMemoryBrowser::get_Busy(bool* out) { return SetOut(out, busy_); }
HRESULT CMemoryBrowser::get_HWND(WindowId* out) {
  return SetOut(out, windows_.frame);
}
HRESULT CMemoryBrowser::get_TabWindow(WindowId* out) {
  return SetOut(out, windows_.tab);
}
HRESULT CMemoryBrowser::get_ContentWindow(WindowId* out) {
  return SetOut(out, windows_.content);
}

HRESULT CMemoryBrowser::Navigate2(std::u16string_view url,
                                  const Bstr& post_data) {
  if (url.empty()) return E_INVALIDARG;
  // Every request is appended to navigations_, but pending_ keeps only the latest one. busy_ stays
  // true until a driver calls set_busy.
  Navigation navigation{std::u16string(url), post_data};
  navigations_.push_back(navigation);
  pending_ = std::move(navigation);
  busy_ = true;
  return S_OK;
}

std::optional<CMemoryBrowser::Navigation>
CMemoryBrowser::TakePendingNavigation() {
  return std::exchange(pending_, std::nullopt);
}

HRESULT CMemoryBrowser::put_Width(int32_t pixels) {
  // Negative sizes are refused, and zero is accepted.
  if (pixels < 0) return E_INVALIDARG;
  width_ = pixels;
  return S_OK;
}

HRESULT CMemoryBrowser::put_Height(int32_t pixels) {
  if (pixels < 0) return E_INVALIDARG;
  height_ = pixels;
  return S_OK;
}

HRESULT CMemoryBrowser::get_Width(int32_t* out) { return SetOut(out, width_); }
HRESULT CMemoryBrowser::get_Height(int32_t* out) {
  return SetOut(out, height_);
}

HRESULT CMemoryBrowser::put_Visible(bool visible) {
  visible_ = visible;
  return S_OK;
}

HRESULT CMemoryBrowser::get_Visible(bool* out) { return SetOut(out, visible_); }

HRESULT CMemoryBrowser::put_Silent(bool silent) {
  silent_ = silent;
  return S_OK;
}

HRESULT CMemoryBrowser::get_Silent(bool* out) { return SetOut(out, silent_); }

HRESULT CMemoryBrowser::ExecWB(uint32_t command, uint32_t option,
                               const Variant& in, Variant* out) {
  // Only optical zoom is handled, and option is ignored. An empty in only reads the zoom. For
  // example, in 150 stores 150 and returns 150 in out, while in 5 gives E_INVALIDARG and leaves
  // zoom_ unchanged.
  if (command != kOleCmdIdOpticalZoom) return E_NOTIMPL;
  if (!in.is_empty()) {
    std::optional<int32_t> percent = in.AsI4();
    // The browser accepts zoom factors from 10 to 1000 percent.
    if (!percent || *percent < 10 || *percent > 1000) return E_INVALIDARG;
    zoom_ = *percent;
  }
  if (out) *out = Variant(zoom_);
  return S_OK;
}

HRESULT CMemoryBrowser::Quit() {
  quit_called_ = true;
  // The extra reference keeps the browser alive while sinks run, even if a sink releases its last
  // reference during OnQuit.
  ComPtr<CMemoryBrowser> keep(this);
  ForEachSink([](IWebBrowserEvents& sink) { sink.OnQuit(); });
  return S_OK;
}

HRESULT CMemoryBrowser::PostKeyMessage(const KeyMessage& message) {
  ComPtr<CMemoryBrowser> self(this);
  // The task holds its own reference, so the browser outlives the wait. Whether a page exists is
  // checked only when the task runs, because LoadDocument or FinalRelease may have changed it by
  // then.
  loop_.PostTask([self, message] {
    if (self->page_) DeliverKeyMessage(*self->page_, message);
  });
  return S_OK;
}

HRESULT CMemoryBrowser::Advise(IWebBrowserEvents* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = next_cookie_++;
  sinks_.emplace_back(*cookie, ComPtr<IWebBrowserEvents>(sink));
  return S_OK;
}

HRESULT CMemoryBrowser::Unadvise(uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(),
                         [&](const auto& s) { return s.first == cookie; });
  // An unknown cookie, or one already removed, gives E_INVALIDARG.
  if (it == sinks_.end()) return E_INVALIDARG;
  sinks_.erase(it);
  return S_OK;
}

std::shared_ptr<MemoryPage> CMemoryBrowser::LoadDocument(
    std::u16string url, std::string_view html_utf8, DocumentOptions options) {
  if (page_) page_->Unload();
  page_ = MemoryPage::Create(loop_, std::move(url), html_utf8, options);
  // The page is linked back to this browser before it is handed to the driver.
  page_->set_browser(this);
  return page_;
}

void CMemoryBrowser::ForEachSink(
    const std::function<void(IWebBrowserEvents&)>& deliver) {
  // Delivery walks over a copy, so a sink that connects or disconnects while being called does not
  // invalidate the loop. Each entry is looked up again by cookie, so a sink removed earlier in the
  // same delivery is skipped. A sink added during delivery is first reached by the next event.
  const auto sinks = sinks_;
  for (const auto& entry : sinks) {
    auto still = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) {
      return s.first == entry.first;
    });
    if (still != sinks_.end()) deliver(*entry.second);
  }
}

}  // namespace corvane
