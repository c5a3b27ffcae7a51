// The message hook of a dialog that hosts a browser control (the form-fill
// popup, the sign-in web view and the toast): which messages are the
// dialog's own, what the hook does with the hosted page's keys, and the
// hook a single dialog holds.
//
//   - IsDialogWindow: `h` is `dialog` or one of its descendants (a walk up
//     the parents, bounded so that a broken window tree cannot loop).
//   - FilterHostedPageKeys: for a message of the dialog's own windows, Tab
//     (WM_KEYDOWN VK_TAB) goes to the hosted page's accelerators, moving
//     between its fields, and is then made a null message (WM_NULL); the
//     wheel (WM_MOUSEWHEEL) is made a null message unless `wheel_enabled`.
//     Any other message is left alone. True when the message was one of
//     these two. The page's accelerator may run page code that ends the
//     dialog: the caller keeps the dialog alive across the call.
//   - HostedDialogHook: the thread's GetMessage hook held by one dialog,
//     installed while the dialog wants it and removed at the latest when
//     the holder goes. (The form-fill popups share one hook through
//     PopupModuleState instead.)
//
// Threads: the window thread of the WindowManager given; no locking.
#ifndef CORE_POPUP_HOSTED_DIALOG_HOOK_H_
#define CORE_POPUP_HOSTED_DIALOG_HOOK_H_

#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_manager.h"

namespace corvane {

bool IsDialogWindow(WindowManager& windows, Hwnd dialog, Hwnd h);

bool FilterHostedPageKeys(HostedBrowser& hosted, Message& message,
                          bool wheel_enabled);

// Owned by its dialog; `windows` outlives it.
class HostedDialogHook {
 public:
  explicit HostedDialogHook(WindowManager& windows) : windows_(windows) {}
  HostedDialogHook(const HostedDialogHook&) = delete;
  HostedDialogHook& operator=(const HostedDialogHook&) = delete;
  ~HostedDialogHook() { Remove(); }

  // Installs `hook` on the thread; no effect while one is installed.
  void Install(GetMessageHook hook);
  // Removes the hook; no effect without one.
  void Remove();
  bool installed() const { return id_ != 0; }

 private:
  WindowManager& windows_;
  HookId id_ = 0;
};

}  // namespace corvane

#endif  // CORE_POPUP_HOSTED_DIALOG_HOOK_H_
