// InputState: what the user's hands are doing — the cursor, mouse capture,
// the cursor's shape and the keyboard layout's language.
//
// Threads: the user-interface thread. Implementations: platform/window_model
// (set by the test), toolkit implementations.
#ifndef PLATFORM_API_WINDOW_INPUT_STATE_H_
#define PLATFORM_API_WINDOW_INPUT_STATE_H_

#include <cstdint>

#include "platform/api/window/window_types.h"

namespace corvane {

enum class CursorShape {
  kArrow,
  kHand,
  kWait,
};

// A language identifier (LANGID): primary language in the low 10 bits,
// sub-language above. 0x0412 is Korean (Korea), 0x0409 English (US).
using LangId = uint16_t;

class InputState {
 public:
  virtual ~InputState() = default;

  // Cursor position in screen coordinates.
  virtual Point GetCursorPos() = 0;

  // Routes mouse input to h until released; returns the window that had
  // the capture before (null when none). The window losing the capture
  // gets WM_CAPTURECHANGED (lparam: the new capture window).
  virtual Hwnd SetCapture(Hwnd h) = 0;
  // Ends the capture (WM_CAPTURECHANGED to its window). False when no
  // window had it.
  virtual bool ReleaseCapture() = 0;
  virtual Hwnd GetCapture() = 0;

  // The shape of the mouse cursor from now on.
  virtual void SetCursorShape(CursorShape shape) = 0;

  // Language of the current thread's keyboard layout.
  virtual LangId KeyboardLayoutLanguage() = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_INPUT_STATE_H_
