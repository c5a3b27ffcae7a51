// MemoryWindowSystem: the whole in-memory desktop of one user-interface
// thread — windows, monitors, input state and message boxes — on the loop
// the test gives it (normally a VirtualMessageLoop).
//
//   VirtualClock clock;
//   VirtualMessageLoop loop(clock);
//   MemoryWindowSystem desktop(loop);
//   Logic logic(desktop);             // sees a WindowSystem&
//   desktop.input_state().SetCursorPos({100, 100});
//   clock.Advance(20000);
//
// Ownership: the test owns it; the loop must outlive it. Threads: the
// loop's thread (PostMessage from any).
#ifndef PLATFORM_MEMORY_WINDOW_MEMORY_WINDOW_SYSTEM_H_
#define PLATFORM_MEMORY_WINDOW_MEMORY_WINDOW_SYSTEM_H_

#include "platform/api/window/window_system.h"
#include "platform/memory/window/memory_display.h"
#include "platform/memory/window/memory_input_state.h"
#include "platform/memory/window/memory_message_boxes.h"
#include "platform/memory/window/memory_window_manager.h"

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

#endif  // PLATFORM_MEMORY_WINDOW_MEMORY_WINDOW_SYSTEM_H_
