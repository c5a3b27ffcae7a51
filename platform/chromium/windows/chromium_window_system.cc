/*
 * Builds the Chromium window system: a window model on the loop, with mirroring, display, input,
 * message boxes and hosted pages all built over it. It also keeps a map of picture windows that
 * are opened when mirroring asks for one. A handle whose picture window failed to open is
 * remembered, so no second attempt is made while that handle is still a window.
 */
#include "platform/chromium/windows/chromium_window_system.h"

namespace corvane {

// Each logger falls back to std::cerr when options.log is null.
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
      connection_(connection),
      log_(options.log),
      hosted_(mirroring_, std::move(connection), options.log) {
  // Opacity is shown by page style, so every window can fade.
  model_.set_layered_supported(true);
  // The factory captures this, so the destructor clears it before dropping the pictures.
  mirroring_.set_picture_mirror_factory(
      [this](Hwnd h) { OpenPictureWindow(h); });
}

ChromiumWindowSystem::~ChromiumWindowSystem() {
  mirroring_.set_picture_mirror_factory(nullptr);
  pictures_.clear();
}

ChromiumPictureWindow* ChromiumWindowSystem::picture_window(Hwnd h) {
  auto it = pictures_.find(h);
  return it == pictures_.end() ? nullptr : it->second.get();
}

// Each call first drops closed picture windows and handles that are no longer windows from both
// sets, so neither grows with dead windows.
void ChromiumWindowSystem::OpenPictureWindow(Hwnd h) {
  // Windows gone since, or whose Chromium window went, are forgotten.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second->closed() || !model_.IsWindow(it->first)) {
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(refused_pictures_,
                [this](Hwnd r) { return !model_.IsWindow(r); });
  if (pictures_.contains(h) || refused_pictures_.contains(h)) return;
  DevToolsConnection* connection = connection_ ? connection_() : nullptr;
  // Nothing is recorded when there is no connection, so a later request for the same handle still
  // tries.
  if (!connection) return;  // not yet, or no longer: asked again later
  std::string error;
  std::unique_ptr<ChromiumPictureWindow> window =
      ChromiumPictureWindow::Open(*connection, model_, mirroring_, h, &error);
  if (!window) {
    // A failure is logged once and not retried for this handle.
    refused_pictures_.insert(h);
    if (log_) *log_ << "corvane-browser: " << error << "\n";
    return;
  }
  pictures_[h] = std::move(window);
}

}  // namespace corvane
