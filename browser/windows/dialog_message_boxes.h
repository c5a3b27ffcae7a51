// DialogMessageBoxes: the message boxes of a browser host with a screen —
// a small dialog page in a Chromium window of the host, centred on the
// work area, with the caption, the text and the buttons (the first one
// focused). Show runs a modal loop of the window thread (every other
// window's messages and timers go on) until a button is pressed; closing
// the dialog window answers as the box's close box would (DismissAnswer).
// Every box is also written to the log as ConsoleMessageBoxes writes it.
// Without a connection, or when the window cannot be opened, the box is
// answered as in headless mode.
//
// Ownership: the window system; the window manager, the display and the
// log outlive it. Threads: the window thread.
#ifndef BROWSER_WINDOWS_DIALOG_MESSAGE_BOXES_H_
#define BROWSER_WINDOWS_DIALOG_MESSAGE_BOXES_H_

#include <ostream>
#include <string>

#include "browser/windows/chromium_window.h"
#include "platform/api/window/display.h"
#include "platform/api/window/message_box.h"
#include "platform/api/window/window_manager.h"

namespace corvane {

// The dialog page of a box: a complete HTML document; its buttons call
// `binding` with their answer's number.
std::string MessageBoxPage(const MessageBoxRequest& request,
                           const std::string& binding);

class DialogMessageBoxes : public MessageBoxes {
 public:
  static constexpr int32_t kWidth = 380;
  static constexpr int32_t kHeight = 180;

  DialogMessageBoxes(WindowManager& windows, Display& display,
                     ConnectionSource connection, std::ostream& log)
      : windows_(windows),
        display_(display),
        connection_(std::move(connection)),
        log_(log) {}

  // With a launcher the dialogs are popup windows (ChromiumWindow).
  void set_launcher(PopupLauncher* launcher) { launcher_ = launcher; }

  int32_t Show(const MessageBoxRequest& request) override;

 private:
  WindowManager& windows_;
  Display& display_;
  ConnectionSource connection_;
  PopupLauncher* launcher_ = nullptr;
  std::ostream& log_;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_DIALOG_MESSAGE_BOXES_H_
