// MemoryWindowSystem: the whole window model of one user-interface thread —
// windows, monitors, input state and message boxes — on the loop it is
// given (a tab's or renovo's real loop in production, normally a
// VirtualMessageLoop in tests).
//
//   VirtualClock clock;
//   VirtualMessageLoop loop(clock);
//   MemoryWindowSystem desktop(loop);
//   Logic logic(desktop);             // sees a WindowSystem&
//   desktop.input_state().SetCursorPos({100, 100});
//   clock.Advance(20000);
//
// Ownership: its creator owns it; the loop must outlive it. Threads: the
// loop's thread (PostMessage from any).
#ifndef PLATFORM_WINDOW_MODEL_MEMORY_WINDOW_SYSTEM_H_
#define PLATFORM_WINDOW_MODEL_MEMORY_WINDOW_SYSTEM_H_

#include "platform/api/window/window_system.h"
#include "platform/window_model/memory_display.h"
#include "platform/window_model/memory_input_state.h"
#include "platform/window_model/memory_message_boxes.h"
#include "platform/window_model/memory_window_manager.h"

namespace corvane {

class MemoryWindowSystem : public WindowSystem {
 public:
  explicit MemoryWindowSystem(MessageLoop& loop)
      : windows_(loop), input_(windows_), boxes_(windows_) {}

  WindowManager& windows() override { return windows_; }
  Display& display() override { return display_; }
  InputState& input() override { return input_; }
  MessageBoxes& message_boxes() override { return boxes_; }

  // The same parts with their test controls.
  MemoryWindowManager& memory_windows() { return windows_; }
  MemoryDisplay& memory_display() { return display_; }
  MemoryInputState& input_state() { return input_; }
  MemoryMessageBoxes& boxes() { return boxes_; }

 private:
  MemoryWindowManager windows_;
  MemoryDisplay display_;
  MemoryInputState input_;
  MemoryMessageBoxes boxes_;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_MEMORY_WINDOW_SYSTEM_H_
