#include "platform/chromium/windows/chromium_window_system.h"

namespace corvane {

ChromiumWindowSystem::ChromiumWindowSystem(MessageLoop& loop,
                                           ConnectionSource connection,
                                           Options options)
    : model_(loop),
      mirroring_(model_),
      display_(std::move(options.screen)),
      input_(model_),
      boxes_(options.log ? *options.log : std::cerr),
      dialog_boxes_(mirroring_, display_, connection,
                    options.log ? *options.log : std::cerr),
      headless_(options.headless),
      hosted_(mirroring_, std::move(connection), options.log) {
  // Opacity is shown by page style, so every window can fade.
  model_.set_layered_supported(true);
}

}  // namespace corvane
