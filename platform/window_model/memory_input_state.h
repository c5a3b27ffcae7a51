// MemoryInputState: the cursor, capture, cursor shape and keyboard layout
// of the in-memory desktop. Cursor and capture live in the
// MemoryWindowManager (they steer mouse messages); the test sets the cursor
// position and the keyboard layout's language.
//
// Ownership: the test (through MemoryWindowSystem); the window manager must
// outlive it. Threads: the test's.
#ifndef PLATFORM_WINDOW_MODEL_MEMORY_INPUT_STATE_H_
#define PLATFORM_WINDOW_MODEL_MEMORY_INPUT_STATE_H_

#include "platform/api/window/input_state.h"
#include "platform/window_model/memory_window_manager.h"

namespace corvane {

class MemoryInputState : public InputState {
 public:
  // English (US) keyboard until the test says otherwise.
  static constexpr LangId kDefaultLanguage = 0x0409;

  explicit MemoryInputState(MemoryWindowManager& windows) : windows_(windows) {}

  Point GetCursorPos() override { return windows_.GetCursorPos(); }
  Hwnd SetCapture(Hwnd h) override { return windows_.SetCapture(h); }
  bool ReleaseCapture() override { return windows_.ReleaseCapture(); }
  Hwnd GetCapture() override { return windows_.GetCapture(); }
  void SetCursorShape(CursorShape shape) override { shape_ = shape; }
  LangId KeyboardLayoutLanguage() override { return language_; }

  // --- Test controls ---
  void SetCursorPos(Point p) { windows_.SetCursorPos(p); }
  void SetKeyboardLayoutLanguage(LangId id) { language_ = id; }
  CursorShape cursor_shape() const { return shape_; }

 private:
  MemoryWindowManager& windows_;
  CursorShape shape_ = CursorShape::kArrow;
  LangId language_ = kDefaultLanguage;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_MEMORY_INPUT_STATE_H_
