/*
 * Runs the popup browser window. Open makes a top-level window whose procedure routes to
 * OnMessage, hosts a browser control over its client area, navigates it, shows the window and
 * starts a busy timer. Each timer tick calls PollBusy, which waits until the browser stops
 * loading, then stops the timer and hands the stored opener to the loaded page's window. WM_SIZE
 * keeps the control filling the client area, and WM_NCDESTROY drops the handle and the opener.
 */
#include "signin/web_view_container_window.h"

#include <utility>

#include "platform/api/page/html_document.h"
#include "platform/api/page/html_window.h"

namespace corvane {
namespace {

// Captioned, closable, not resizable: no thick frame, no maximise box.
constexpr uint32_t kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

}  // namespace

BrowserPopupWindow::BrowserPopupWindow(WindowSystem& desktop,
                                       HostedBrowserHost& browsers)
    : desktop_(desktop), browsers_(browsers) {}

BrowserPopupWindow::~BrowserPopupWindow() {
  if (hwnd_ && windows().IsWindow(hwnd_)) windows().DestroyWindow(hwnd_);
  hosted_.reset();
}

bool BrowserPopupWindow::Open(Point top_left, int32_t width, int32_t height,
                              std::u16string_view url,
                              ComPtr<IDispatch> opener) {
  // While a window handle is held, a second Open fails.
  if (hwnd_) return false;
  WindowParams params;
  params.class_name = kClassName;
  params.style = kWindowStyle;
  params.rect = Rect::FromOriginSize(top_left, {width, height});
  params.proc = [this](const Message& message) { return OnMessage(message); };
  hwnd_ = windows().CreateWindow(std::move(params));
  if (!hwnd_) return false;
  const Rect client = windows().GetClientRect(hwnd_).value_or(Rect{});
  hosted_ = browsers_.CreateHostedBrowser(hwnd_, kBrowserControlId, client);
  if (hosted_) web_browser_ = hosted_->browser();
  // Without a browser, the new window is destroyed again and Open fails.
  if (!web_browser_) {
    windows().DestroyWindow(hwnd_);
    return false;
  }
  opener_ = std::move(opener);
  web_browser_->put_Visible(true);
  web_browser_->Navigate2(url, Bstr::Null());
  windows().ShowWindow(hwnd_, ShowCommand::kShow);
  // The timer starts last, after navigation has begun, so that PollBusy sees the new page load.
  windows().SetTimer(hwnd_, kBusyTimerId, kBusyPollMs);
  return true;
}

std::optional<LRESULT> BrowserPopupWindow::OnMessage(const Message& message) {
  switch (message.message) {
    case WM_TIMER:
      if (message.wparam == kBusyTimerId) PollBusy();
      return 0;
    // The low word of lparam is the new client width and the high word is the height, so a 400 x
    // 300 client gives Rect{0, 0, 400, 300}.
    case WM_SIZE:
      if (hosted_) {
        windows().MoveWindow(
            hosted_->window(),
            Rect{0, 0, LoWord(static_cast<uintptr_t>(message.lparam)),
                 HiWord(static_cast<uintptr_t>(message.lparam))},
            true);
      }
      return 0;
    case WM_NCDESTROY:
      // Returning nullopt lets the default handling still run for this message.
      hwnd_ = Hwnd{};
      opener_ = nullptr;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void BrowserPopupWindow::PollBusy() {
  bool busy = false;
  // If there is no browser or get_Busy fails, loading counts as done, so polling stops when busy
  // cannot be read.
  if (web_browser_ && Succeeded(web_browser_->get_Busy(&busy)) && busy) return;
  windows().KillTimer(hwnd_, kBusyTimerId);
  opener_done_ = true;
  // The opener is taken out of the member so that a later tick cannot hand it on twice.
  // opener_done_ is already true even when nothing is handed on.
  ComPtr<IDispatch> opener = std::move(opener_);
  opener_ = nullptr;
  if (!opener || !web_browser_) return;
  ComPtr<IHtmlDocument> document;
  // Only S_OK with a non-null document goes on; S_FALSE or a null document ends the hand-over.
  if (web_browser_->get_Document(&document) != S_OK || !document) return;
  ComPtr<IHtmlWindow> window;
  if (Failed(document->get_parentWindow(&window)) || !window) return;
  window->put_opener(Variant(std::move(opener)));
}

}  // namespace corvane
