/*
 * Builds one tab's window system around an in-memory window model, wiring the mirroring manager,
 * display, input state, both kinds of message boxes and the hosted-browser host from one
 * connection source and log. With a launcher (windowed mode), hosted windows and dialogs open
 * popups through it, and page input from hosted windows returns through OnWindowInput to activate
 * model windows and move the cursor. The mirroring manager calls OpenPictureWindow when a picture
 * window needs a Chromium window, and each result is kept in pictures_ or refused_pictures_. The
 * destructor unhooks that factory before clearing pictures_.
 */
#include "browser/windows/chromium_window_system.h"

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
      connection_(connection),
      log_(options.log),
      launcher_(options.headless ? nullptr : std::make_unique<PopupLauncher>()),
      hosted_(mirroring_, std::move(connection), options.log) {
  // Opacity is shown by page style, so every window can fade.
  model_.set_layered_supported(true);
  // Windowed only: hosted windows and dialogs open from the launcher, and page input flows back
  // into the model.
  if (launcher_) {
    hosted_.set_launcher(launcher_.get());
    dialog_boxes_.set_launcher(launcher_.get());
    hosted_.set_on_input([this](Hwnd top, const PageInput& input) {
      OnWindowInput(top, input);
    });
  }
  mirroring_.set_picture_mirror_factory(
      [this](Hwnd h) { OpenPictureWindow(h); });
}

ChromiumWindowSystem::~ChromiumWindowSystem() {
  if (tab_page_ && tab_input_) tab_page_->Unsubscribe(tab_input_);
  // Unhooked before clearing, so no picture window is opened while the map is being emptied.
  mirroring_.set_picture_mirror_factory(nullptr);
  pictures_.clear();
}

void ChromiumWindowSystem::WatchTabPage(
    const std::shared_ptr<DevToolsSession>& page, Hwnd frame) {
  if (!launcher_ || !page) return;
  // Watching a new page drops the old subscription, so only one tab page drives activation.
  if (tab_page_ && tab_input_) tab_page_->Unsubscribe(tab_input_);
  tab_page_ = page;
  // The page's events come on this loop (the page model's).
  tab_input_ = WatchPageInput(page, [this, frame](const PageInput& input) {
    // Presses only; skipped if the frame is gone or already active, which avoids redundant
    // activation.
    if (input.kind == PageInput::Kind::kPress && model_.IsWindow(frame) &&
        model_.GetActiveWindow() != frame) {
      model_.SetActiveWindow(frame);
    }
  });
}

void ChromiumWindowSystem::OnWindowInput(Hwnd top, const PageInput& input) {
  if (!model_.IsWindow(top) || !model_.IsWindowVisible(top)) return;
  switch (input.kind) {
    case PageInput::Kind::kPress:
      if (model_.GetActiveWindow() != top) model_.SetActiveWindow(top);
      return;
    case PageInput::Kind::kMove:
      if (auto at = model_.ClientToScreen(top, input.at)) {
        model_.SetCursorPos(*at);
      }
      return;
    case PageInput::Kind::kLeave:
      if (auto rect = model_.GetWindowRect(top)) {
        // One pixel above and left of the window rect: a top-left corner of (40,50) puts the
        // cursor at (39,49), outside the window.
        model_.SetCursorPos({rect->left - 1, rect->top - 1});
      }
      return;
  }
}

ChromiumPictureWindow* ChromiumWindowSystem::picture_window(Hwnd h) {
  auto it = pictures_.find(h);
  return it == pictures_.end() ? nullptr : it->second.get();
}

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
  if (!connection) return;  // not yet, or no longer: asked again later
  std::string error;
  std::unique_ptr<ChromiumPictureWindow> window = ChromiumPictureWindow::Open(
      *connection, model_, mirroring_, h, &error, launcher_.get());
  if (!window) {
    // Remembered so that a refused h is not retried on every show, and its error is logged only
    // once.
    refused_pictures_.insert(h);
    if (log_) *log_ << "corvane-browser: " << error << "\n";
    return;
  }
  pictures_[h] = std::move(window);
}

}  // namespace corvane
