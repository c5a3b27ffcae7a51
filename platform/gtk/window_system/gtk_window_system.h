// GtkWindowSystem: the window system of the GTK front end on the GTK
// thread. The window model (messages, timers, modal loops, style bits) is
// the in-memory one, run on the thread's GlibMessageLoop so that GTK and
// the model share one loop; windows that a front end mirrors appear on the
// desktop as GTK windows (MirroringWindowManager). Monitors and work areas
// come from GDK; layered windows (opacity) are supported when the screen
// has a compositor, so without one a window shows at once instead of
// fading in.
//
// The keyboard language and cursor are the model's (the program sets the
// language it found); message boxes are the model's.
//
// Ownership: the program owns it; the loop must outlive it. Threads: the
// GTK thread (PostMessage from any thread). gtk_init must have succeeded.
#ifndef PLATFORM_GTK_WINDOW_SYSTEM_GTK_WINDOW_SYSTEM_H_
#define PLATFORM_GTK_WINDOW_SYSTEM_GTK_WINDOW_SYSTEM_H_

#include <optional>

#include "platform/api/window/window_system.h"
#include "platform/gtk/window_system/gtk_display.h"
#include "platform/window_model/memory_input_state.h"
#include "platform/window_model/memory_message_boxes.h"
#include "platform/window_model/memory_window_manager.h"
#include "platform/window_model/mirroring_window_manager.h"

namespace corvane {

class GtkWindowSystem : public WindowSystem {
 public:
  // composited: whether windows can be translucent; nullopt asks the
  // screen.
  explicit GtkWindowSystem(MessageLoop& loop,
                           std::optional<bool> composited = std::nullopt);

  WindowManager& windows() override { return mirroring_; }
  Display& display() override { return display_; }
  InputState& input() override { return input_; }
  MessageBoxes& message_boxes() override { return boxes_; }

  MirroringWindowManager& mirroring() { return mirroring_; }
  MemoryInputState& input_state() { return input_; }
  bool composited() const { return composited_; }

 private:
  MemoryWindowManager model_;
  MirroringWindowManager mirroring_;
  GtkDisplay display_;
  MemoryInputState input_;
  MemoryMessageBoxes boxes_;
  bool composited_;
};

}  // namespace corvane

#endif  // PLATFORM_GTK_WINDOW_SYSTEM_GTK_WINDOW_SYSTEM_H_
