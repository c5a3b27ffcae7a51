/*
 * Decides which windows belong to a dialog that hosts a browser control and rewrites its Tab and
 * wheel messages. HostedDialogHook keeps at most one GetMessage hook, where an id of 0 means none
 * is installed.
 */
#include "core/popup/hosted_dialog_hook.h"

#include <utility>

namespace corvane {
namespace {

// Deeper than any real window tree.
constexpr int kMaxDepth = 64;

}  // namespace

bool IsDialogWindow(WindowManager& windows, Hwnd dialog, Hwnd h) {
  if (!dialog) return false;
  // The depth bound stops the walk after 64 parents, so a parent chain that loops gives false.
  for (int depth = 0; h && depth < kMaxDepth; ++depth) {
    if (h == dialog) return true;
    h = windows.GetParent(h);
  }
  return false;
}

bool FilterHostedPageKeys(HostedBrowser& hosted, Message& message,
                          bool wheel_enabled) {
  if (message.message == WM_KEYDOWN && message.wparam == VK_TAB) {
    hosted.TranslateAccelerator(message);
    message.message = WM_NULL;
    return true;
  }
  if (message.message == WM_MOUSEWHEEL) {
    if (!wheel_enabled) message.message = WM_NULL;
    return true;
  }
  return false;
}

void HostedDialogHook::Install(GetMessageHook hook) {
  if (id_ != 0) return;
  id_ = windows_.SetGetMessageHook(std::move(hook));
}

void HostedDialogHook::Remove() {
  if (id_ == 0) return;
  windows_.UnhookGetMessageHook(std::exchange(id_, 0));
}

}  // namespace corvane
