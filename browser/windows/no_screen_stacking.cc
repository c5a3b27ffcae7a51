// Built without X11: there is no display stacking.
#include "browser/windows/screen_stacking.h"

namespace corvane {

ScreenStacking* DisplayStacking() { return nullptr; }

}  // namespace corvane
