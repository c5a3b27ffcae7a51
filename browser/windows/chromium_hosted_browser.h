// ChromiumHostedBrowserHost and ChromiumHostedBrowser: hosted browser
// controls of the browser host. The control is a child window of the
// window model (class "HostedBrowser"), like the in-memory one; what it
// shows is a Chromium window of its own (ChromiumWindow) that mirrors the
// control's top-level window — its place and size, shown or minimised,
// opacity by page style — while the page in it is driven by the page model
// (ChromiumTab), so the control's browser has documents, DocumentComplete
// and the rest, plus NavigateError and WindowClosing (CHostedWebBrowser).
//
// The external object: every new top-level document of the control gets
// the object in effect (the UI handler's GetExternal: the one given to
// SetExternalDispatch unless a host handler answers otherwise) published
// as window.external; its calls reach the object with the calling frame's
// origin, which the object checks.
//
// When Chromium cannot open the window the control has no browser
// (browser() null), as a control that failed to start; the reason goes to
// the log. When the Chromium window goes away by itself (the user closed
// it), the top-level model window gets WM_CLOSE.
//
// Ownership: the window system owns the host; each control is owned by the
// dialog that made it. The window manager, the connection and the loop
// outlive both. Threads: the window thread.
#ifndef BROWSER_WINDOWS_CHROMIUM_HOSTED_BROWSER_H_
#define BROWSER_WINDOWS_CHROMIUM_HOSTED_BROWSER_H_

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "browser/devtools/devtools_connection.h"
#include "browser/page/chromium_tab.h"
#include "browser/windows/chromium_window.h"
#include "browser/windows/hosted_web_browser.h"
#include "platform/api/page/html_document.h"
#include "platform/api/window/hosted_browser.h"
#include "platform/window_model/mirroring_window_manager.h"

namespace corvane {

class ChromiumHostedBrowser : public HostedBrowser {
 public:
  // What the control holds; shared with its default UI handler.
  struct State {
    ComPtr<IDispatch> external;
    uint32_t host_flags = 0;
    ComPtr<IDocHostUiHandler> installed;  // null: the default handler
  };

  // `window` may be null (no browser). Takes the control window `control`
  // of top-level window `top`; the control's window procedure calls
  // *on_control_destroyed (while set) on WM_DESTROY.
  ChromiumHostedBrowser(
      MirroringWindowManager& windows, Hwnd control, Hwnd top,
      std::unique_ptr<ChromiumWindow> window,
      std::shared_ptr<std::function<void()>> on_control_destroyed);
  ~ChromiumHostedBrowser() override;

  Hwnd window() override { return control_; }
  ComPtr<IWebBrowser> browser() override;
  HRESULT SetExternalDispatch(ComPtr<IDispatch> external) override;
  HRESULT SetDocHostFlags(uint32_t flags) override;
  uint32_t GetDocHostFlags() override { return state_->host_flags; }
  ComPtr<IDocHostUiHandler> GetUiHandler() override;
  HRESULT SetUiHandler(ComPtr<IDocHostUiHandler> handler) override;
  bool HasInPlaceActiveObject() override { return browser_ != nullptr; }
  HRESULT TranslateAccelerator(const Message& message) override;

  // The Chromium window showing the control (null without a browser).
  ChromiumWindow* chromium_window() { return window_.get(); }

 private:
  // Publishes the external object in effect into the current document.
  void PublishExternal();
  void OnWindowGone();

  MirroringWindowManager& windows_;
  Hwnd control_;
  Hwnd top_;
  std::unique_ptr<ChromiumWindow> window_;
  std::shared_ptr<std::function<void()>> on_control_destroyed_;
  std::shared_ptr<ChromiumTab> tab_;
  ComPtr<CHostedWebBrowser> browser_;
  DevToolsSession::SubscriptionId close_subscription_ = 0;
  DevToolsSession::SubscriptionId context_subscription_ = 0;
  // The document the external object was last published into.
  ComPtr<IHtmlDocument> published_to_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  ComPtr<IDocHostUiHandler> default_handler_;
};

class ChromiumHostedBrowserHost : public HostedBrowserHost {
 public:
  // `log` (may be null) gets a line when a window cannot be opened.
  ChromiumHostedBrowserHost(MirroringWindowManager& windows,
                            ConnectionSource connection, std::ostream* log)
      : windows_(windows), connection_(std::move(connection)), log_(log) {}

  // With a launcher the controls' windows are popup windows whose page
  // area is the top-level window's client area (ChromiumWindow).
  void set_launcher(PopupLauncher* launcher) { launcher_ = launcher; }
  // What the person does in a control's page, for its top-level window.
  using InputHandler = std::function<void(Hwnd top, const PageInput&)>;
  void set_on_input(InputHandler on_input) { on_input_ = std::move(on_input); }

  std::unique_ptr<HostedBrowser> CreateHostedBrowser(Hwnd parent,
                                                     int32_t control_id,
                                                     const Rect& rect) override;

 private:
  MirroringWindowManager& windows_;
  ConnectionSource connection_;
  std::ostream* log_;
  PopupLauncher* launcher_ = nullptr;
  InputHandler on_input_;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_CHROMIUM_HOSTED_BROWSER_H_
