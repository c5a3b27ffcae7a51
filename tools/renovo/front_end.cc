/*
 * Picks the terminal or the window: "--text" or a build without the window always gives the
 * terminal, and otherwise a non-empty DISPLAY or WAYLAND_DISPLAY gives the window; a variable that
 * is set but empty counts as unset.
 */
#include "tools/renovo/front_end.h"

#include <algorithm>

namespace corvane {

FrontEnd ChooseFrontEnd(const FrontEndInputs& inputs) {
  const bool text_asked =
      std::find(inputs.arguments.begin(), inputs.arguments.end(), "--text") !=
      inputs.arguments.end();
  auto set = [](const std::optional<std::string>& v) {
    return v.has_value() && !v->empty();
  };
  if (!inputs.window_built || text_asked) return FrontEnd::kTerminal;
  if (set(inputs.display) || set(inputs.wayland_display)) {
    return FrontEnd::kWindow;
  }
  return FrontEnd::kTerminal;
}

}  // namespace corvane
