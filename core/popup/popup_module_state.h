// PopupModuleState: the popups' shared state on one window thread: the
// active popup (the one last activated, or none) and the thread's message
// hook that gives the active popup's hosted page its keyboard, wheel and
// drag handling.
//
// The hook is installed while at least one popup holds it and removed when
// the last holder lets go, so destroying one of two popups never takes the
// hook from the other, and no hook outlives every popup.
//
// Ownership: the add-on module keeps one per window thread; it must
// outlive the popups of that thread (each removes itself when its window
// is destroyed). Popups are referenced, not owned. Threads: the window
// thread of the WindowManager given to AcquireHook.
#ifndef CORE_POPUP_POPUP_MODULE_STATE_H_
#define CORE_POPUP_POPUP_MODULE_STATE_H_

#include <set>

#include "platform/api/window/window_manager.h"

namespace corvane {

class CPopupDialog;

class PopupModuleState {
 public:
  PopupModuleState() = default;
  PopupModuleState(const PopupModuleState&) = delete;
  PopupModuleState& operator=(const PopupModuleState&) = delete;
  ~PopupModuleState();

  CPopupDialog* active_popup() const { return active_; }
  void SetActive(CPopupDialog* popup) { active_ = popup; }
  // Clears the active popup when it is `popup`.
  void ClearIfActive(CPopupDialog* popup);

  // `popup` holds the hook; the first holder installs it on `windows`.
  void AcquireHook(WindowManager& windows, CPopupDialog* popup);
  // `popup` lets go (no effect when it holds nothing); the last one out
  // removes the hook.
  void ReleaseHook(CPopupDialog* popup);
  bool hook_installed() const { return hook_ != 0; }

 private:
  HookChain OnMessage(Message& message);

  CPopupDialog* active_ = nullptr;
  WindowManager* windows_ = nullptr;
  HookId hook_ = 0;
  std::set<CPopupDialog*> holders_;
};

}  // namespace corvane

#endif  // CORE_POPUP_POPUP_MODULE_STATE_H_
