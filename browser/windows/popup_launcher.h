// PopupLauncher: where the add-ons' windows of a windowed Chromium are
// opened from. A Chromium window made by Target.createTarget is a normal
// browser window (tab strip, address bar, toolbar; at least some 500
// pixels wide), so its page area is not the model window's. A window a
// page opens with window.open(..., 'popup,...') under a user gesture is a
// popup window: no tab strip and no toolbar, only a read-only address line
// above the page, and any size. The launcher is a blank page of its own
// (never a person's tab, which could have replaced window.open or be gone
// by the time a window opens) in a window kept off the screen; the popups
// it opens are told from people's popups by their opener
// (IsLauncherTarget), so the browser host gives them no tab.
//
// Ownership: the window system of one tab; opened on first use, closed
// with it. Threads: the window thread (Page blocks for the round trips).
#ifndef BROWSER_WINDOWS_POPUP_LAUNCHER_H_
#define BROWSER_WINDOWS_POPUP_LAUNCHER_H_

#include <memory>
#include <string>

#include "browser/devtools/devtools_connection.h"
#include "browser/windows/screen_stacking.h"
#include "platform/api/message_loop.h"

namespace corvane {

class ChromiumWindow;

class PopupLauncher {
 public:
  PopupLauncher();
  ~PopupLauncher();
  PopupLauncher(const PopupLauncher&) = delete;
  PopupLauncher& operator=(const PopupLauncher&) = delete;

  // Whether target `target_id` is a launcher's page of this process.
  static bool IsLauncherTarget(const std::string& target_id);

  // The launcher's page session, opened on the first call; nullptr with
  // *error when Chromium refused. On an X display the focus the new
  // window takes goes back to `focused`.
  std::shared_ptr<DevToolsSession> Page(DevToolsConnection& connection,
                                        MessageLoop& loop, std::string* error,
                                        ScreenStacking::WindowId focused = 0);

 private:
  std::unique_ptr<ChromiumWindow> window_;
  std::string target_id_;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_POPUP_LAUNCHER_H_
