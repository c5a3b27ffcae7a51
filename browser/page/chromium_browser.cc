/*
 * Implements the browser object by locking the weak tab in each call that needs it and failing
 * with E_FAIL once the tab is gone. Size is kept here and, for the top level, sent to Chromium as
 * window bounds through two chained DevTools requests. Zoom is set through a synchronous
 * page-scale call, and Quit only sends Page.close.
 */
#include "browser/page/chromium_browser.h"

#include "browser/page/chromium_document.h"
#include "browser/page/chromium_tab.h"

namespace corvane {

HRESULT CChromiumBrowser::get_Document(ComPtr<IHtmlDocument>* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  std::shared_ptr<FrameDocument> document = tab->DocumentOfFrame(frame_id_);
  // A frame with no document yet answers S_FALSE with a null document.
  if (!document) return S_FALSE;
  *out = ComPtr<IHtmlDocument>(document->Document().get());
  return S_OK;
}

HRESULT CChromiumBrowser::get_Busy(bool* out) {
  if (!out) return E_POINTER;
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  *out = tab->IsLoading();
  return S_OK;
}

HRESULT CChromiumBrowser::get_HWND(WindowId* out) {
  if (!out) return E_POINTER;
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  *out = tab->windows().frame;
  return S_OK;
}

HRESULT CChromiumBrowser::get_TabWindow(WindowId* out) {
  if (!out) return E_POINTER;
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  *out = tab->windows().tab;
  return S_OK;
}

HRESULT CChromiumBrowser::get_ContentWindow(WindowId* out) {
  if (!out) return E_POINTER;
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  *out = tab->windows().content;
  return S_OK;
}

HRESULT CChromiumBrowser::Navigate2(std::u16string_view url,
                                    const Bstr& post_data) {
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  return tab->Navigate(frame_id_, url, post_data);
}

void CChromiumBrowser::ApplyBounds() {
  auto tab = tab_.lock();
  // Bounds go out only when both sides are positive: put_Width(800) while the height is still 0
  // sends nothing, and a later put_Height(600) sends 800x600.
  if (!tab || !top_level_ || width_ <= 0 || height_ <= 0) return;
  std::shared_ptr<DevToolsSession> session = tab->page_session();
  // The sizes are copied so later puts cannot change a request in flight, and the session is held
  // weakly so a reply that arrives after it ended does nothing.
  const int32_t width = width_;
  const int32_t height = height_;
  std::weak_ptr<DevToolsSession> weak = session;
  session->Send("Browser.getWindowForTarget", Json::Value(),
                [weak, width, height](const DevToolsReply& reply) {
                  auto session = weak.lock();
                  if (!session || !reply.ok()) return;
                  Json::Value params(Json::objectValue);
                  // The window id from the first reply names the window whose bounds are set; the
                  // second send waits for no reply.
                  params["windowId"] = reply.result()["windowId"];
                  params["bounds"]["width"] = width;
                  params["bounds"]["height"] = height;
                  session->Send("Browser.setWindowBounds", params, nullptr);
                });
}

HRESULT CChromiumBrowser::put_Width(int32_t pixels) {
  // Zero is accepted and stored, but it stops ApplyBounds from sending.
  if (pixels < 0) return E_INVALIDARG;
  width_ = pixels;
  ApplyBounds();
  return S_OK;
}

HRESULT CChromiumBrowser::put_Height(int32_t pixels) {
  if (pixels < 0) return E_INVALIDARG;
  height_ = pixels;
  ApplyBounds();
  return S_OK;
}

HRESULT CChromiumBrowser::get_Width(int32_t* out) {
  if (!out) return E_POINTER;
  *out = width_;
  return S_OK;
}

HRESULT CChromiumBrowser::get_Height(int32_t* out) {
  if (!out) return E_POINTER;
  *out = height_;
  return S_OK;
}

HRESULT CChromiumBrowser::put_Visible(bool visible) {
  visible_ = visible;
  return S_OK;
}

HRESULT CChromiumBrowser::get_Visible(bool* out) {
  if (!out) return E_POINTER;
  *out = visible_;
  return S_OK;
}

HRESULT CChromiumBrowser::put_Silent(bool silent) {
  silent_ = silent;
  return S_OK;
}

HRESULT CChromiumBrowser::get_Silent(bool* out) {
  if (!out) return E_POINTER;
  *out = silent_;
  return S_OK;
}

HRESULT CChromiumBrowser::ExecWB(uint32_t command, uint32_t option,
                                 const Variant& in, Variant* out) {
  if (command != kOleCmdIdOpticalZoom) return E_NOTIMPL;
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  // An I4 input sets the zoom as a percentage, so 150 becomes a page scale of 1.5; any other input
  // only reads the current zoom.
  if (auto percent = in.AsI4()) {
    if (*percent < 10 || *percent > 1000) return E_INVALIDARG;
    Json::Value params(Json::objectValue);
    params["pageScaleFactor"] = *percent / 100.0;
    if (!tab->page_session()
             ->Call("Emulation.setPageScaleFactor", params)
             .ok()) {
      return E_FAIL;
    }
    // The kept zoom changes only after the page has accepted the new scale.
    zoom_ = *percent;
  }
  if (out) *out = Variant(zoom_);
  return S_OK;
}

HRESULT CChromiumBrowser::Quit() {
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  tab->page_session()->Send("Page.close", Json::Value(), nullptr);
  return S_OK;
}

HRESULT CChromiumBrowser::PostKeyMessage(const KeyMessage& message) {
  auto tab = tab_.lock();
  // Key posting and new sinks are refused once the tab has closed, while Unadvise still works so
  // that sinks can disconnect.
  if (!tab || tab->closed()) return E_FAIL;
  tab->PostKey(message);
  return S_OK;
}

HRESULT CChromiumBrowser::Advise(IWebBrowserEvents* sink, uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  auto tab = tab_.lock();
  if (!tab || tab->closed()) return E_FAIL;
  *cookie = tab->AddBrowserSink(ComPtr<IWebBrowserEvents>(sink));
  return S_OK;
}

HRESULT CChromiumBrowser::Unadvise(uint32_t cookie) {
  auto tab = tab_.lock();
  if (!tab) return E_FAIL;
  // An unknown cookie answers E_INVALIDARG.
  return tab->RemoveBrowserSink(cookie) ? S_OK : E_INVALIDARG;
}

}  // namespace corvane
