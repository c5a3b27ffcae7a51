#include "browser/windows/popup_launcher.h"

#include <mutex>
#include <set>

#include "browser/windows/chromium_window.h"

namespace corvane {
namespace {

// Target ids are unique across browsers: one table for the process.
std::mutex& LaunchersMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& Launchers() {
  static std::set<std::string>* launchers = new std::set<std::string>();
  return *launchers;
}

}  // namespace

PopupLauncher::PopupLauncher() = default;

PopupLauncher::~PopupLauncher() {
  if (!target_id_.empty()) {
    std::lock_guard<std::mutex> lock(LaunchersMutex());
    Launchers().erase(target_id_);
  }
}

bool PopupLauncher::IsLauncherTarget(const std::string& target_id) {
  std::lock_guard<std::mutex> lock(LaunchersMutex());
  return Launchers().contains(target_id);
}

std::shared_ptr<DevToolsSession> PopupLauncher::Page(
    DevToolsConnection& connection, MessageLoop& loop, std::string* error,
    ScreenStacking::WindowId focused) {
  if (window_ && !window_->closed()) return window_->page();
  // Off the screen and minimised: a person never sees it.
  window_ = ChromiumWindow::Open(connection, loop, ChromiumWindow::kOffScreen,
                                 false, error, "launcher");
  if (!window_) return nullptr;
  if (ScreenStacking* stacking = DisplayStacking()) {
    window_->FindOnScreen(*stacking, focused);
  }
  std::lock_guard<std::mutex> lock(LaunchersMutex());
  if (!target_id_.empty()) Launchers().erase(target_id_);
  target_id_ = window_->page()->target_id();
  Launchers().insert(target_id_);
  return window_->page();
}

}  // namespace corvane
