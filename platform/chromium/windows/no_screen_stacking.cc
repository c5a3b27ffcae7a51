// Built without X11: there is no display stacking.
#include "platform/chromium/windows/screen_stacking.h"

namespace corvane {

ScreenStacking* DisplayStacking() { return nullptr; }

}  // namespace corvane
