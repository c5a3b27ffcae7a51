/*
 * Keeps one get-message hook for every popup on the thread: holders_ records the popups that
 * acquired it, the first acquisition installs it and the release that empties holders_ removes it.
 * Each hooked message goes to the active popup, if any, for filtering.
 */
#include "core/popup/popup_module_state.h"

#include "base/com/unknown.h"
#include "core/popup/popup_dialog.h"

namespace corvane {

PopupModuleState::~PopupModuleState() {
  if (hook_ != 0 && windows_) windows_->UnhookGetMessageHook(hook_);
}

void PopupModuleState::ClearIfActive(CPopupDialog* popup) {
  if (active_ == popup) active_ = nullptr;
}

void PopupModuleState::AcquireHook(WindowManager& windows,
                                   CPopupDialog* popup) {
  holders_.insert(popup);
  if (hook_ != 0) return;
  windows_ = &windows;
  hook_ = windows.SetGetMessageHook(
      [this](Message& message) { return OnMessage(message); });
}

void PopupModuleState::ReleaseHook(CPopupDialog* popup) {
  // A popup that never acquired the hook changes nothing, since erase returns 0; a remaining
  // holder keeps the hook.
  if (holders_.erase(popup) == 0 || !holders_.empty()) return;
  if (hook_ != 0 && windows_) windows_->UnhookGetMessageHook(hook_);
  hook_ = 0;
  windows_ = nullptr;
}

HookChain PopupModuleState::OnMessage(Message& message) {
  if (!active_) return HookChain::kCallNext;
  // The popup may be closed by what it does with the message.
  ComPtr<CPopupDialog> popup(active_);
  return popup->FilterHookMessage(message);
}

}  // namespace corvane
