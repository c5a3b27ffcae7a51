// FitHostedControl: the WM_SIZE step of a dialog whose whole client area is
// its browser control — the control takes the new client size carried in
// the message's lparam (width in the low word, height in the high word).
// Nothing happens while the dialog has no control. Dialog thread only.
#ifndef CORE_POPUP_FIT_HOSTED_CONTROL_H_
#define CORE_POPUP_FIT_HOSTED_CONTROL_H_

#include <cstdint>

#include "platform/api/window/hosted_browser.h"
#include "platform/api/window/window_manager.h"
#include "platform/api/window/window_types.h"

namespace corvane {

inline void FitHostedControl(WindowManager& windows, HostedBrowser* control,
                             LPARAM size) {
  if (!control) return;
  const auto bits = static_cast<uintptr_t>(size);
  windows.MoveWindow(control->window(), Rect{0, 0, LoWord(bits), HiWord(bits)},
                     true);
}

}  // namespace corvane

#endif  // CORE_POPUP_FIT_HOSTED_CONTROL_H_
