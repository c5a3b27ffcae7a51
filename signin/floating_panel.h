// CFloatingPanel: the floating start panel of the sign-in add-on — a
// borderless, layered popup window showing the panel bitmap (148 x 36;
// pure red pixels are transparent through the colour key) next to a login
// input while the mouse is over it. Clicking it opens the sign-in service
// for that page: Exec on the add-on object with the controller handle the
// panel was last shown for.
//
// Showing and hiding are delayed by window timers: Show stores where and
// for whom and (re)starts timer 100, which moves the window there and shows
// it without activating it; Hide (re)starts timer 101, which hides the
// window once the cursor is outside it (and keeps waiting while the cursor
// rests on the panel). While the mouse moves over the panel it holds the
// mouse capture, giving it back to the window that had it when it lets go.
//
// Ownership: one per add-on object, owned by it (created in SetSite with
// the tab window as owner, destroyed with the add-on); the add-on object
// passed at construction must outlive the panel, which keeps no reference
// on it. Threads: the tab's thread (the window's).
#ifndef SIGNIN_FLOATING_PANEL_H_
#define SIGNIN_FLOATING_PANEL_H_

#include <cstdint>
#include <optional>

#include "platform/api/window/window_system.h"
#include "signin/start_icon_images.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

// The panel window's timers and their delay.
inline constexpr uintptr_t kPanelShowTimer = 100;
inline constexpr uintptr_t kPanelHideTimer = 101;
inline constexpr int64_t kPanelTimerDelayMs = 300;
// The colour key: pixels of this colour are transparent.
inline constexpr ColorRef kPanelColorKey = Rgb(255, 0, 0);
// The window's class name (the dialog template's place).
inline constexpr char16_t kFloatingPanelClass[] = u"VeyLumenoFloatingPanel";

class CFloatingPanel {
 public:
  CFloatingPanel(WindowSystem& windows, IVeyLumenoBho* addon);
  ~CFloatingPanel();
  CFloatingPanel(const CFloatingPanel&) = delete;
  CFloatingPanel& operator=(const CFloatingPanel&) = delete;

  // Creates the hidden window owned by `owner`, sized to the bitmap, with
  // the layered style, the red colour key and the bitmap as the window's
  // picture. False when the window cannot be made or exists already.
  bool Create(Hwnd owner);
  // Destroys the window (its timers and capture end with it).
  void Destroy();

  // Remembers the controller handle (the `param` of the later Exec) and
  // the screen point, stops the hide timer and starts the show timer.
  void Show(intptr_t controller, Point at);
  // Stops the show timer and starts the hide timer.
  void Hide();

  // The window's current width (0 without a window).
  int32_t Width();

  Hwnd hwnd() const { return hwnd_; }
  intptr_t controller() const { return controller_; }
  Point target() const { return target_; }
  bool pressed() const { return pressed_; }
  bool captured() const { return captured_; }
  // What the panel paints over its whole client area.
  static const StartIconImage& Bitmap() { return kFloatingPanelBitmap; }

 private:
  std::optional<LRESULT> OnMessage(const Message& message);
  void OnTimer(uintptr_t id);
  void OnMouseMove(Point client);
  void OnButtonUp(Point client);
  bool InClientArea(Point client);
  // Gives the capture back to the window that had it, when the panel
  // holds it.
  void ReleaseMouse();
  // Lets go of the mouse, clears the flags, sets the arrow cursor and
  // hides the window.
  void Dismiss();

  WindowSystem& windows_;
  IVeyLumenoBho* addon_;  // not owned; outlives the panel
  Hwnd hwnd_;
  intptr_t controller_ = 0;
  Point target_;
  bool pressed_ = false;
  bool captured_ = false;
  Hwnd previous_capture_;
};

}  // namespace corvane

#endif  // SIGNIN_FLOATING_PANEL_H_
