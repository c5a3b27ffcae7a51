/*
 * Drives the start panel's window through the WindowSystem: Create makes it hidden, and Show and
 * Hide only arm timers. OnMessage routes the timer, mouse and close messages that do the moving,
 * showing, capturing and hiding. Leaving while captured, a click, WM_CLOSE and an expired hide
 * timer all end in Dismiss, which hides the window but keeps it. A click calls Exec on the add-on
 * object with the controller handle stored by the last Show.
 */
#include "signin/floating_panel.h"

#include <utility>

namespace corvane {

CFloatingPanel::CFloatingPanel(WindowSystem& windows, IVeyLumenoBho* addon)
    : windows_(windows), addon_(addon) {}

CFloatingPanel::~CFloatingPanel() { Destroy(); }

bool CFloatingPanel::Create(Hwnd owner) {
  // A stale handle whose window is gone lets a new window be created.
  if (hwnd_ && windows_.windows().IsWindow(hwnd_)) return false;
  const StartIconImage& bitmap = Bitmap();
  WindowParams params;
  params.class_name = kFloatingPanelClass;
  params.style = WS_POPUP;
  params.ex_style = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  params.rect = Rect{0, 0, bitmap.width, bitmap.height};
  params.owner = owner;
  params.dialog = true;
  // The proc captures this, so the window must not outlive the panel; the destructor's Destroy
  // sees to that.
  params.proc = [this](const Message& message) { return OnMessage(message); };
  hwnd_ = windows_.windows().CreateWindow(std::move(params));
  if (!hwnd_) return false;
  // Without layering the panel still works, only opaque.
  windows_.windows().SetLayeredAttributes(hwnd_, kPanelColorKey, 0,
                                          LWA_COLORKEY);
  // The whole face is the bitmap, drawn by the toolkit. A desktop that
  // cannot show pictures still has the window and its clicks.
  windows_.windows().SetWindowPicture(
      hwnd_, WindowPicture{bitmap.base64_png, {bitmap.width, bitmap.height}});
  return true;
}

void CFloatingPanel::Destroy() {
  if (!hwnd_) return;
  // hwnd_ is cleared first, so a second Destroy, such as the destructor's after an explicit one,
  // returns at once.
  const Hwnd hwnd = std::exchange(hwnd_, Hwnd{});
  if (captured_ && windows_.input().GetCapture() == hwnd) {
    windows_.input().ReleaseCapture();
  }
  pressed_ = false;
  captured_ = false;
  windows_.windows().DestroyWindow(hwnd);
}

void CFloatingPanel::Show(intptr_t controller, Point at) {
  controller_ = controller;
  target_ = at;
  if (!hwnd_) return;
  // Each call restarts its own timer and kills the other: Show followed by Hide within 300 ms
  // kills the show timer, so the panel never appears.
  windows_.windows().KillTimer(hwnd_, kPanelHideTimer);
  windows_.windows().SetTimer(hwnd_, kPanelShowTimer, kPanelTimerDelayMs);
}

void CFloatingPanel::Hide() {
  if (!hwnd_) return;
  windows_.windows().KillTimer(hwnd_, kPanelShowTimer);
  windows_.windows().SetTimer(hwnd_, kPanelHideTimer, kPanelTimerDelayMs);
}

int32_t CFloatingPanel::Width() {
  if (!hwnd_) return 0;
  const std::optional<Rect> rect = windows_.windows().GetWindowRect(hwnd_);
  return rect ? rect->width() : 0;
}

std::optional<LRESULT> CFloatingPanel::OnMessage(const Message& message) {
  switch (message.message) {
    case WM_TIMER:
      OnTimer(message.wparam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLparam(message.lparam));
      return 0;
    case WM_LBUTTONDOWN:
      if (InClientArea(PointFromLparam(message.lparam))) pressed_ = true;
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(PointFromLparam(message.lparam));
      return 0;
    case WM_CAPTURECHANGED:
      // Someone else took the mouse: the panel no longer holds it.
      if (HwndFromParam(message.lparam) != hwnd_) captured_ = false;
      return 0;
    case WM_PAINT:
      // The toolkit shows the window's picture (Bitmap(), set at Create)
      // over the client area; nothing else is drawn.
      return 0;
    case WM_CLOSE:
      // The panel lives as long as its add-on object: closing only hides.
      Dismiss();
      return 0;
    default:
      return std::nullopt;
  }
}

void CFloatingPanel::OnTimer(uintptr_t id) {
  WindowManager& wm = windows_.windows();
  if (id == kPanelShowTimer) {
    // The show timer is killed first so it acts once; only the origin moves, and the window keeps
    // its current size.
    wm.KillTimer(hwnd_, kPanelShowTimer);
    const std::optional<Rect> rect = wm.GetWindowRect(hwnd_);
    if (!rect) return;
    wm.SetWindowPos(hwnd_, ZOrder::kNoChange,
                    Rect::FromOriginSize(target_, rect->size()),
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wm.ShowWindow(hwnd_, ShowCommand::kShowNoActivate);
    return;
  }
  if (id == kPanelHideTimer) {
    const std::optional<Rect> rect = wm.GetWindowRect(hwnd_);
    // The hide timer stays armed here, so the check repeats every 300 ms until the cursor is
    // outside.
    if (rect && rect->Contains(windows_.input().GetCursorPos())) {
      return;  // the cursor rests on the panel: keep waiting
    }
    wm.KillTimer(hwnd_, kPanelHideTimer);
    Dismiss();
  }
}

void CFloatingPanel::OnMouseMove(Point client) {
  WindowManager& wm = windows_.windows();
  // Any movement over the panel cancels a pending show or hide, so the panel stays up while
  // hovered.
  wm.KillTimer(hwnd_, kPanelShowTimer);
  wm.KillTimer(hwnd_, kPanelHideTimer);
  windows_.input().SetCursorShape(CursorShape::kHand);
  if (captured_) {
    // While the panel holds the capture, moves outside it still arrive here, so leaving the client
    // area dismisses it.
    if (!InClientArea(client)) Dismiss();
    return;
  }
  previous_capture_ = windows_.input().SetCapture(hwnd_);
  captured_ = true;
}

void CFloatingPanel::OnButtonUp(Point client) {
  // A click needs both the press and the release inside the client area; a release alone only
  // clears pressed_.
  if (!pressed_ || !InClientArea(client)) {
    pressed_ = false;
    return;
  }
  Dismiss();
  if (!addon_) return;
  // The add-on object may be released by what Exec starts; keep it.
  ComPtr<IVeyLumenoBho> addon(addon_);
  addon->Exec(controller_);
}

bool CFloatingPanel::InClientArea(Point client) {
  const std::optional<Rect> rect = windows_.windows().GetClientRect(hwnd_);
  return rect && rect->Contains(client);
}

void CFloatingPanel::ReleaseMouse() {
  InputState& input = windows_.input();
  if (captured_ && input.GetCapture() == hwnd_) {
    input.ReleaseCapture();
    const Hwnd previous = std::exchange(previous_capture_, Hwnd{});
    // The previous holder gets the capture back only if it still exists and is not the panel
    // itself.
    if (previous && previous != hwnd_ &&
        windows_.windows().IsWindow(previous)) {
      input.SetCapture(previous);
    }
  }
  previous_capture_ = Hwnd{};
}

void CFloatingPanel::Dismiss() {
  ReleaseMouse();
  pressed_ = false;
  captured_ = false;
  windows_.input().SetCursorShape(CursorShape::kArrow);
  windows_.windows().ShowWindow(hwnd_, ShowCommand::kHide);
}

}  // namespace corvane
