// ChromiumPictureWindow: the Chromium window of a model window whose face
// is a picture (WindowManager::SetWindowPicture; the sign-in add-on's
// floating panel). It is the window's mirror: a ChromiumWindow follows the
// model window's bounds, visibility (hidden = minimised) and opacity, and
// its page shows the picture at full size from the top-left corner, with
// no margins, as an <img> of a "data:" address. While the model window is
// layered with a colour key, pixels of that colour are made transparent
// (the page's background shows through: Chromium windows have no
// see-through parts, so on a screen that is the page's white; headless
// screenshots keep them transparent).
//
// The page's mouse comes back to the model window as a desktop's mouse
// would: a script of the window's page reports moves, left-button presses
// and releases and the mouse leaving the page through a binding taken out
// of the page's reach; the report is handled on the window's loop, which
// moves the model's cursor to the screen point and posts WM_MOUSEMOVE /
// WM_LBUTTONDOWN / WM_LBUTTONUP with client coordinates (to the window
// holding the mouse capture, as the desktop does). The mouse leaving the
// page becomes a WM_MOUSEMOVE just outside the client area, which is how
// a window holding the capture learns that the mouse went away.
//
// In headless Chromium the window has no frame; in a windowed Chromium the
// browser's frame and toolbar come around the page. Either way the
// Chromium window is kRoom taller than the model window (room for the
// browser's own parts), and the page's viewport is the picture's size.
//
// The page's address is the window marker with "picture-" and the model
// window's class name, so that the window can be found by its address.
//
// When Chromium closes the window by itself, the mirror detaches from the
// model window and the window gets WM_CLOSE; a later show of the window
// asks for a new mirror (MirroringWindowManager's picture mirror factory).
//
// Ownership: the window system (ChromiumWindowSystem) keeps one per
// picture window that has been shown; the model, the mirroring manager
// and the loop outlive it. Threads: the window thread.
#ifndef BROWSER_WINDOWS_CHROMIUM_PICTURE_WINDOW_H_
#define BROWSER_WINDOWS_CHROMIUM_PICTURE_WINDOW_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browser/devtools/devtools_connection.h"
#include "browser/windows/chromium_window.h"
#include "platform/api/window/window_picture.h"
#include "platform/window_model/memory_window_manager.h"
#include "platform/window_model/mirroring_window_manager.h"

namespace corvane {

// A mouse report of a picture window's page, as the model gets it.
struct PictureMouse {
  MessageId message = 0;
  Point client;  // in the window's client area (outside it for a leave)
  WPARAM keys = 0;
};

// The message for a page's report `kind` ("move", "down", "up", "leave")
// at page point `at` of a client area of `client_size`, with the left
// button held (`left_down`); nullopt for an unknown kind. A leave inside
// the area (the page reports the last point it saw) is moved just past
// the nearest edge.
std::optional<PictureMouse> PictureMouseFor(std::string_view kind, Point at,
                                            Size client_size, bool left_down);

class ChromiumPictureWindow : public WindowMirror {
 public:
  // How much taller than the model window the Chromium window is: a
  // Chromium window keeps room for its tab strip and toolbar (a headless
  // one too), and a page left without height is hidden and gets no mouse.
  // The page's viewport keeps the model window's size.
  static constexpr Size kRoom{0, 160};

  // Opens the Chromium window for model window `h` (over its rectangle,
  // shown as the model has it) and attaches it as h's mirror, which gives
  // it h's state and picture. nullptr with *error when h is not a window
  // or Chromium refused.
  static std::unique_ptr<ChromiumPictureWindow> Open(
      DevToolsConnection& connection, MemoryWindowManager& model,
      MirroringWindowManager& windows, Hwnd h, std::string* error,
      PopupLauncher* launcher = nullptr);
  // Detaches from the model window and closes the Chromium window.
  ~ChromiumPictureWindow() override;
  ChromiumPictureWindow(const ChromiumPictureWindow&) = delete;
  ChromiumPictureWindow& operator=(const ChromiumPictureWindow&) = delete;

  Hwnd hwnd() const { return hwnd_; }
  ChromiumWindow& chromium_window() { return *window_; }
  // The Chromium window is gone (the model window was destroyed, or
  // Chromium closed it).
  bool closed() const { return window_->closed(); }

  // WindowMirror.
  void Apply(const MirroredState& state) override;
  void Activate() override { window_->Activate(); }
  void ShowPicture(const WindowPicture& picture) override;
  void Destroyed() override;

 private:
  ChromiumPictureWindow(MemoryWindowManager& model,
                        MirroringWindowManager& windows, Hwnd h,
                        std::unique_ptr<ChromiumWindow> window);
  // Puts the page's script in place (for this document and new ones).
  void SetUpPage();
  // Shows picture_ with color_key_ in the page, now and in new documents.
  void Render();
  void OnReport(const std::string& payload);
  void OnGone();

  MemoryWindowManager& model_;
  MirroringWindowManager& windows_;
  Hwnd hwnd_;
  std::unique_ptr<ChromiumWindow> window_;
  // Names in the page's world that page script cannot guess: the binding
  // (removed from the page by the set-up) and the set-up's drawing call.
  std::string binding_;
  std::string draw_;
  WindowPicture picture_;
  std::optional<ColorRef> color_key_;
  std::string render_script_id_;  // the new-document script drawing it
  DevToolsSession::SubscriptionId report_subscription_ = 0;
  bool attached_ = false;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_CHROMIUM_PICTURE_WINDOW_H_
