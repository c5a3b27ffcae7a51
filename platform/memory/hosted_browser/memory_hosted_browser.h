// MemoryHostedBrowserHost and MemoryHostedBrowser: hosted browser controls
// of the in-memory desktop. The control is a child window (class
// "HostedBrowser"); its browser comes from a factory the test gives
// (normally an in-memory page-model browser; null models a control without
// a browser). The control keeps the external object, host flags and UI
// handler it is given and records the accelerator messages it sees, so a
// test can check what a dialog did to it and act as the page: read
// window.external (External), right-click (ShowContextMenu).
//
// Ownership: the test owns the host; each control is owned by whoever
// created it. The window manager must outlive both. Threads: the window
// thread.
#ifndef PLATFORM_MEMORY_HOSTED_BROWSER_MEMORY_HOSTED_BROWSER_H_
#define PLATFORM_MEMORY_HOSTED_BROWSER_MEMORY_HOSTED_BROWSER_H_

#include <functional>
#include <memory>
#include <vector>

#include "platform/api/window/hosted_browser.h"
#include "platform/window_model/memory_window_manager.h"

namespace corvane {

class MemoryHostedBrowser : public HostedBrowser {
 public:
  // What the control holds; shared with its default UI handler.
  struct State {
    ComPtr<IDispatch> external;
    uint32_t host_flags = 0;
    ComPtr<IDocHostUiHandler> installed;  // null: the default handler
    std::vector<Message> accelerators;    // messages offered, in order
  };

  MemoryHostedBrowser(MemoryWindowManager& windows, Hwnd window,
                      ComPtr<IWebBrowser> browser, bool in_place_active);
  ~MemoryHostedBrowser() override;

  Hwnd window() override { return window_; }
  ComPtr<IWebBrowser> browser() override { return browser_; }
  HRESULT SetExternalDispatch(ComPtr<IDispatch> external) override;
  HRESULT SetDocHostFlags(uint32_t flags) override;
  uint32_t GetDocHostFlags() override { return state_->host_flags; }
  ComPtr<IDocHostUiHandler> GetUiHandler() override;
  HRESULT SetUiHandler(ComPtr<IDocHostUiHandler> handler) override;
  bool HasInPlaceActiveObject() override { return in_place_active_; }
  HRESULT TranslateAccelerator(const Message& message) override;

  // --- Test controls: the page's side ---
  // window.external as the page sees it (asked of the UI handler in
  // effect).
  ComPtr<IDispatch> External();
  // A right click in the page: true when a context menu would be shown.
  bool ShowContextMenu(Point screen);
  const std::vector<Message>& accelerators() const {
    return state_->accelerators;
  }

 private:
  MemoryWindowManager& windows_;
  Hwnd window_;
  ComPtr<IWebBrowser> browser_;
  bool in_place_active_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  ComPtr<IDocHostUiHandler> default_handler_;
};

class MemoryHostedBrowserHost : public HostedBrowserHost {
 public:
  // Makes the browser of a new control, given the control's window.
  using BrowserFactory = std::function<ComPtr<IWebBrowser>(Hwnd control)>;

  MemoryHostedBrowserHost(MemoryWindowManager& windows, BrowserFactory factory)
      : windows_(windows), factory_(std::move(factory)) {}

  std::unique_ptr<HostedBrowser> CreateHostedBrowser(Hwnd parent,
                                                     int32_t control_id,
                                                     const Rect& rect) override;

  // Whether controls made from now on have an in-place active object.
  void set_in_place_active(bool value) { in_place_active_ = value; }
  // Every control made, in order (they stay valid while their owners keep
  // them).
  const std::vector<MemoryHostedBrowser*>& created() const { return created_; }

 private:
  MemoryWindowManager& windows_;
  BrowserFactory factory_;
  bool in_place_active_ = true;
  std::vector<MemoryHostedBrowser*> created_;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_HOSTED_BROWSER_MEMORY_HOSTED_BROWSER_H_
