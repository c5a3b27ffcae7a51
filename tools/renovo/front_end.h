// Which front end renovo shows its dialog with: the GTK window when the
// program has one and a display is there, the terminal otherwise.
#ifndef TOOLS_RENOVO_FRONT_END_H_
#define TOOLS_RENOVO_FRONT_END_H_

#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class FrontEnd {
  kTerminal,
  kWindow,
};

struct FrontEndInputs {
  std::vector<std::string> arguments;          // without the program name
  std::optional<std::string> display;          // $DISPLAY
  std::optional<std::string> wayland_display;  // $WAYLAND_DISPLAY
  bool window_built = false;                   // the program was built with GTK
};

// The window when it is built, a display variable is set and not empty, and
// the arguments do not ask for the terminal ("--text"). The caller still
// falls back to the terminal when the toolkit cannot open the display.
FrontEnd ChooseFrontEnd(const FrontEndInputs& inputs);

}  // namespace corvane

#endif  // TOOLS_RENOVO_FRONT_END_H_
