/*
 * Builds the GTK window system: the mirroring manager, input state and message boxes wrap one
 * model run on the given loop, and the model's layered-window support follows the compositor flag.
 */
#include "platform/gtk/window_system/gtk_window_system.h"

#include <gdk/gdk.h>

namespace corvane {
namespace {

bool ScreenIsComposited() {
  GdkScreen* screen = gdk_screen_get_default();
  // No default screen counts as not composited.
  return screen && gdk_screen_is_composited(screen);
}

}  // namespace

GtkWindowSystem::GtkWindowSystem(MessageLoop& loop,
                                 std::optional<bool> composited)
    : model_(loop),
      mirroring_(model_),
      input_(model_),
      boxes_(model_),
      composited_(composited.value_or(ScreenIsComposited())) {
  model_.set_layered_supported(composited_);
}

}  // namespace corvane
