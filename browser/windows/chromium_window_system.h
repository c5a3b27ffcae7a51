// ChromiumWindowSystem: the window system of one tab of the browser host,
// on the tab's thread. The add-ons' windows live in the in-memory window
// model (messages, timers, hooks, modal loops keep their exact semantics)
// on the tab's message loop; the windows people must see are mirrored
// into Chromium windows (MirroringWindowManager with ChromiumWindow
// mirrors): the hosted browser controls' windows (popup, toast, web view)
// through ChromiumHostedBrowserHost, and the windows whose face is a
// picture (the floating panel) as ChromiumPictureWindow, opened the first
// time such a window is shown. The model supports layered windows: their
// opacity is shown as page style.
//
// With a screen (Options::headless false) the windows are popup windows
// opened through a PopupLauncher, their page areas exactly the model
// windows' client areas, and what a person does on the screen comes back
// into the model: a press in a window's page activates its model window
// (a press in the tab's page the browser window, WatchTabPage), the mouse
// over a window's page is the model's cursor, and leaving it puts the
// cursor outside the window.
//
// Monitors: one, the screen Chromium reports (ChromiumDisplay). Cursor,
// capture and keyboard language: the model's (MemoryInputState). Message
// boxes: written to the log and answered with their default button
// (ConsoleMessageBoxes), or with a screen small dialog windows
// (DialogMessageBoxes).
//
// Ownership: the tab (its thread's stack); the loop and the log outlive
// it; the connection source answers null once Chromium is gone. Threads: the
// tab's thread (PostMessage from any).
#ifndef BROWSER_WINDOWS_CHROMIUM_WINDOW_SYSTEM_H_
#define BROWSER_WINDOWS_CHROMIUM_WINDOW_SYSTEM_H_

#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "browser/devtools/devtools_connection.h"
#include "browser/windows/chromium_display.h"
#include "browser/windows/chromium_hosted_browser.h"
#include "browser/windows/chromium_picture_window.h"
#include "browser/windows/console_message_boxes.h"
#include "browser/windows/dialog_message_boxes.h"
#include "browser/windows/popup_launcher.h"
#include "platform/api/window/window_system.h"
#include "platform/window_model/memory_input_state.h"
#include "platform/window_model/memory_window_manager.h"
#include "platform/window_model/mirroring_window_manager.h"

namespace corvane {

class ChromiumWindowSystem : public WindowSystem {
 public:
  struct Options {
    // Where message boxes and window failures are written.
    std::ostream* log = &std::cerr;
    // The screen's metrics (normally ChromiumDisplay::FromPage on the
    // tab's page).
    ChromiumDisplay::Query screen;
    // Without a screen message boxes are logged and answered with their
    // default; with one they are dialog windows (DialogMessageBoxes).
    bool headless = true;
  };

  ChromiumWindowSystem(MessageLoop& loop, ConnectionSource connection,
                       Options options);
  // `connection` outlives the window system.
  ChromiumWindowSystem(MessageLoop& loop, DevToolsConnection& connection,
                       Options options)
      : ChromiumWindowSystem(
            loop, [&connection] { return &connection; }, std::move(options)) {}

  // Closes the picture windows first; no new ones are opened meanwhile.
  ~ChromiumWindowSystem() override;

  WindowManager& windows() override { return mirroring_; }
  Display& display() override { return display_; }
  InputState& input() override { return input_; }
  MessageBoxes& message_boxes() override {
    return headless_ ? static_cast<MessageBoxes&>(boxes_) : dialog_boxes_;
  }
  HostedBrowserHost& hosted_browsers() { return hosted_; }

  // What a person does in the tab's own page on the screen: a press in it
  // activates `frame` (the browser window) in the model, so the add-ons'
  // windows learn that the person went back to the browser. Windowed
  // only; `page` outlives the window system.
  void WatchTabPage(const std::shared_ptr<DevToolsSession>& page, Hwnd frame);

  MirroringWindowManager& mirroring() { return mirroring_; }
  MemoryInputState& input_state() { return input_; }
  // The Chromium window showing picture window h; null before h was first
  // shown, or when it could not be opened.
  ChromiumPictureWindow* picture_window(Hwnd h);

 private:
  MemoryWindowManager model_;
  MirroringWindowManager mirroring_;
  ChromiumDisplay display_;
  MemoryInputState input_;
  ConsoleMessageBoxes boxes_;
  DialogMessageBoxes dialog_boxes_;
  bool headless_;
  ConnectionSource connection_;
  std::ostream* log_;
  // Windowed only: where the popup windows open from. Before the windows
  // opened from it, which go first.
  std::unique_ptr<PopupLauncher> launcher_;
  ChromiumHostedBrowserHost hosted_;
  // The page input of a hosted control's window, for its top-level window.
  void OnWindowInput(Hwnd top, const PageInput& input);
  std::shared_ptr<DevToolsSession> tab_page_;
  DevToolsSession::SubscriptionId tab_input_ = 0;
  // Opens h's picture window (the mirroring manager asks).
  void OpenPictureWindow(Hwnd h);
  // Last: they detach from the mirroring manager as they go.
  std::map<Hwnd, std::unique_ptr<ChromiumPictureWindow>> pictures_;
  // Windows whose picture window Chromium refused: not asked again.
  std::set<Hwnd> refused_pictures_;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_CHROMIUM_WINDOW_SYSTEM_H_
