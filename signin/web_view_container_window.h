// BrowserPopupWindow: a further browser window that the service page in
// the web view opens (PopupNewWindow) — a plain top-level window with a
// browser control over its whole client area, placed at the view's
// top-left corner, without an address bar or other browser chrome and not
// resizable. Once its browser is no longer busy loading, the new page's
// `opener` is set to the view page's window, so the two pages can talk.
//
// The busy check runs on a 100 ms window timer rather than a blocking
// wait, so the tab's thread keeps handling its messages meanwhile. The
// window goes when the user closes it, or with the object.
//
// Ownership: the web view container owns it (and drops it once its window
// is gone). Threads: the tab's window thread only.
#ifndef SIGNIN_WEB_VIEW_CONTAINER_WINDOW_H_
#define SIGNIN_WEB_VIEW_CONTAINER_WINDOW_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/com/variant.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_system.h"

namespace corvane {

class BrowserPopupWindow {
 public:
  static constexpr int32_t kBrowserControlId = 1;
  static constexpr uintptr_t kBusyTimerId = 1;
  static constexpr int64_t kBusyPollMs = 100;
  static constexpr char16_t kClassName[] = u"VeyLumenoBrowserWindow";

  BrowserPopupWindow(WindowSystem& desktop, HostedBrowserHost& browsers);
  ~BrowserPopupWindow();
  BrowserPopupWindow(const BrowserPopupWindow&) = delete;
  BrowserPopupWindow& operator=(const BrowserPopupWindow&) = delete;

  // Makes the window width x height at `top_left`, navigates it to `url`,
  // shows it and starts waiting for the page to load; `opener` (may be
  // null) becomes the new page's window.opener then. False when no window
  // or no browser could be made.
  bool Open(Point top_left, int32_t width, int32_t height,
            std::u16string_view url, ComPtr<IDispatch> opener);

  Hwnd hwnd() const { return hwnd_; }
  bool is_open() const { return hwnd_ && windows().IsWindow(hwnd_); }
  ComPtr<IWebBrowser> web_browser() const { return web_browser_; }
  // True once the opener was handed to the page (or given up on).
  bool opener_set() const { return opener_done_; }

 private:
  std::optional<LRESULT> OnMessage(const Message& message);
  void PollBusy();
  WindowManager& windows() const { return desktop_.windows(); }

  WindowSystem& desktop_;
  HostedBrowserHost& browsers_;
  Hwnd hwnd_;
  std::unique_ptr<HostedBrowser> hosted_;
  ComPtr<IWebBrowser> web_browser_;
  ComPtr<IDispatch> opener_;
  bool opener_done_ = false;
};

}  // namespace corvane

#endif  // SIGNIN_WEB_VIEW_CONTAINER_WINDOW_H_
