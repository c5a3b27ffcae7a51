// WindowSystem: everything of the desktop a user-interface thread uses, in
// one reference to hand to the logic: its windows and loop, the monitors,
// the input state and message boxes.
//
// Ownership: the program (or test) owns the implementation and hands the
// logic a reference that outlives it. Threads: the window thread (see each
// part's contract).
#ifndef PLATFORM_API_WINDOW_WINDOW_SYSTEM_H_
#define PLATFORM_API_WINDOW_WINDOW_SYSTEM_H_

#include "platform/api/message_loop.h"
#include "platform/api/window/display.h"
#include "platform/api/window/input_state.h"
#include "platform/api/window/message_box.h"
#include "platform/api/window/window_manager.h"

namespace corvane {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual WindowManager& windows() = 0;
  virtual Display& display() = 0;
  virtual InputState& input() = 0;
  virtual MessageBoxes& message_boxes() = 0;
  MessageLoop& loop() { return windows().loop(); }
};

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_WINDOW_SYSTEM_H_
