// CMainViewDialog: the small window in which the web view container shows
// the service's sign-in page. It starts with the loading picture, swaps it
// for the page at the page's DocumentComplete (installing a document UI
// handler that shows no context menu), and closes by itself when the user
// clicks back into the browser window it belongs to — but not within the
// grace period after it opened, and not while auto-closing is disabled.
//
// The page reaches the container as window.external, through a wrapper
// that answers only while the page shown is on the service host. A
// navigation error tells the user and ends the view with NotifyDone(-2); a
// page whose UI handler cannot be installed ends it with NotifyDone(-3).
// While the view is active a message hook gives Tab to the page (moving
// between its fields) and drops mouse-wheel messages.
//
// Ownership: the container holds one reference; the window holds another
// from Create until it is destroyed (by WM_CLOSE, the close message, its
// owner window, or DestroyWindow), so a view closed by a posted message
// stays valid until then. The view calls the container through a plain
// pointer that the container clears (Detach) before it goes. Threads: the
// tab's window thread only.
#ifndef SIGNIN_MAIN_VIEW_DIALOG_H_
#define SIGNIN_MAIN_VIEW_DIALOG_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/com/com_object.h"
#include "core/net/service_context.h"
#include "core/popup/hosted_dialog_hook.h"
#include "core/popup/monitor.h"
#include "platform/api/page/web_browser.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_system.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

// What the sign-in add-on's own windows work with; every reference
// outlives the windows.
struct ViewWindowEnvironment {
  WindowSystem& desktop;
  HostedBrowserHost& browsers;
  ScreenRectangle& screen;
  const ServiceContext& service;
};

class CMainViewDialog : public ComClass<CMainViewDialog, IWebBrowserEvents> {
 public:
  // The view's private message: destroy the window (WM_USER + 102).
  static constexpr MessageId kCloseMessage = 1126;
  static constexpr int32_t kBrowserControlId = 201;
  static constexpr int32_t kPictureControlId = 202;
  // The grace timer: the view does not close itself before it has fired
  // once.
  static constexpr uintptr_t kGraceTimerId = 1;
  static constexpr int64_t kGracePeriodMs = 3000;
  // No 3-D border, no scroll bars, no outer 3-D border.
  static constexpr uint32_t kDocHostFlags = DOCHOSTUIFLAG_NO3DBORDER |
                                            DOCHOSTUIFLAG_SCROLL_NO |
                                            DOCHOSTUIFLAG_NO3DOUTERBORDER;
  // The dialog's client size before the picture sets it (131 x 57 dialog
  // units of a font whose base units are 6 x 12 pixels).
  static constexpr Size kDialogClientSize{196, 85};
  static constexpr char16_t kErrorText[] =
      u"현재 서비스를 이용할 수 없습니다.\n잠시 후 다시 시도 하세요.";
  static constexpr char16_t kErrorCaption[] = u"드랄로";
  // NotifyDone codes of the view's own failures.
  static constexpr int32_t kNavigationFailed = -2;
  static constexpr int32_t kUiHandlerFailed = -3;

  // `container` receives NotifyDone for the view's failures and is the
  // page's window.external; `view_address` is the first page.
  CMainViewDialog(const ViewWindowEnvironment& env,
                  IWebViewContainer* container, std::u16string view_address,
                  int32_t caller);

  // Creates the window (not shown) as a popup owned by `parent` and
  // initialises it: grace timer, loading picture, hosted browser with its
  // external object and host flags, navigation, hook, centring. False
  // when no window could be made.
  bool Create(Hwnd parent);
  // Shows and activates the window.
  void Show();
  // Destroys the window if it still exists.
  void DestroyWindow();
  // Asks the window to destroy itself once the queue gets there.
  void PostClose();
  // The container is going: no more calls to it.
  void Detach() { container_ = nullptr; }

  // New client size width x height scaled by the page zoom, keeping the
  // window's centre (its top never moves above the screen's top edge).
  // False without a window.
  bool Resize(int32_t width, int32_t height);
  void set_auto_close(bool value) { auto_close_ = value; }

  // --- State ---
  Hwnd hwnd() const { return hwnd_; }
  Hwnd parent() const { return parent_; }
  int32_t caller() const { return caller_; }
  bool auto_close() const { return auto_close_; }
  bool active() const { return active_; }
  bool grace_over() const { return grace_over_; }
  bool page_shown() const { return page_shown_; }
  bool hook_installed() const { return hook_.installed(); }
  ComPtr<IWebBrowser> web_browser() const { return web_browser_; }
  HostedBrowser* hosted_browser() const { return hosted_.get(); }

  // IWebBrowserEvents.
  void BeforeNavigate2(IWebBrowser* browser, const Variant& url,
                       const Bstr& post_data, bool* cancel) override;
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override;
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override;
  void DownloadComplete() override;
  void WindowStateChanged(uint32_t flags, uint32_t valid_mask) override;
  void OnQuit() override;
  void NavigateError(IWebBrowser* browser, const Variant& url,
                     const Variant& frame, int32_t status_code,
                     bool* cancel) override;
  void WindowClosing(bool is_child_window, bool* cancel) override;

  void FinalRelease();

 private:
  std::optional<LRESULT> OnMessage(const Message& message);
  void OnInitDialog(Hwnd hwnd);
  void OnActivate(const Message& message);
  void OnGraceTimer();
  void OnDestroy();
  void Center();
  void InstallHook();
  void RemoveHook();
  HookChain FilterHookMessage(Message& message);
  bool IsHostedBrowser(IWebBrowser* browser) const;
  void NotifyContainer(int32_t code);
  WindowManager& windows() { return env_.desktop.windows(); }

  ViewWindowEnvironment env_;
  IWebViewContainer* container_;
  std::u16string view_address_;
  int32_t caller_;
  bool auto_close_ = true;
  bool active_ = true;
  bool grace_over_ = false;
  bool page_shown_ = false;

  Hwnd hwnd_;
  Hwnd parent_;
  Hwnd picture_;
  std::unique_ptr<HostedBrowser> hosted_;
  ComPtr<IWebBrowser> web_browser_;
  bool in_place_active_ = false;
  uint32_t sink_cookie_ = 0;
  HostedDialogHook hook_;
  // The handler the view installs on its pages, and the host's own one it
  // forwards to.
  ComPtr<IDocHostUiHandler> own_ui_handler_;
  ComPtr<IDocHostUiHandler> host_ui_handler_;
  // The window's reference, from Create to WM_NCDESTROY.
  ComPtr<CMainViewDialog> window_ref_;
};

}  // namespace corvane

#endif  // SIGNIN_MAIN_VIEW_DIALOG_H_
