/*
 * Opens, on first use, one off-screen launcher window per instance and keeps it open for later
 * calls. Each instance records its page's target id in one set shared by the whole process, so the
 * static IsLauncherTarget can answer for any instance on any thread.
 */
#include "browser/windows/popup_launcher.h"

#include <set>

#include "base/mutex.h"
#include "browser/windows/chromium_window.h"

namespace corvane {
namespace {

// Target ids are unique across browsers: one table for the process.
Mutex& LaunchersMutex() {
  static Mutex mutex;
  return mutex;
}
std::set<std::string>& Launchers() REQUIRES(LaunchersMutex()) {
  // The set is allocated once and never deleted, so no destructor runs on it at process exit.
  static std::set<std::string>* launchers = new std::set<std::string>();
  return *launchers;
}

}  // namespace

PopupLauncher::PopupLauncher() = default;

PopupLauncher::~PopupLauncher() {
  if (!target_id_.empty()) {
    MutexLock lock(LaunchersMutex());
    Launchers().erase(target_id_);
  }
}

bool PopupLauncher::IsLauncherTarget(const std::string& target_id) {
  MutexLock lock(LaunchersMutex());
  return Launchers().contains(target_id);
}

std::shared_ptr<DevToolsSession> PopupLauncher::Page(
    DevToolsConnection& connection, MessageLoop& loop, std::string* error,
    ScreenStacking::WindowId focused) {
  // An open window is reused, and a closed one is replaced below.
  if (window_ && !window_->closed()) return window_->page();
  // Off the screen and minimised: a person never sees it.
  window_ = ChromiumWindow::Open(connection, loop, ChromiumWindow::kOffScreen,
                                 false, error, "launcher");
  if (!window_) return nullptr;
  if (ScreenStacking* stacking = DisplayStacking()) {
    window_->FindOnScreen(*stacking, focused);
  }
  MutexLock lock(LaunchersMutex());
  // A replaced window's old target id is dropped, so the set holds only live launcher pages.
  if (!target_id_.empty()) Launchers().erase(target_id_);
  target_id_ = window_->page()->target_id();
  Launchers().insert(target_id_);
  return window_->page();
}

}  // namespace corvane
