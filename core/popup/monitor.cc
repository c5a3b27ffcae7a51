/*
 * Keeps a lazily filled screen rectangle, finds the monitor nearest a rectangle (falling back to
 * that screen rectangle for its work area), and clamps a rectangle into an area without resizing
 * it. ClampToWorkArea chains them: it takes the nearest work area, shrinks it by the inset, uses
 * the screen rectangle when nothing is left, then clamps.
 */
#include "core/popup/monitor.h"

#include <optional>

namespace corvane {

Rect ScreenRectangle::Get(Display& display) {
  MutexLock lock(mutex_);
  // The size check runs under the lock on every read. A rectangle taken from a too-small screen is
  // therefore read again later, while one at least kMinimumSide on both sides is kept from then
  // on.
  if (rect_.width() < kMinimumSide || rect_.height() < kMinimumSide) {
    const Size size = display.PrimaryScreenSize();
    rect_ = Rect{0, 0, size.width, size.height};
  }
  return rect_;
}

CMonitor::CMonitor(Display& display, ScreenRectangle& screen, const Rect& rect)
    : display_(display),
      screen_(screen),
      monitor_(display.MonitorFromRect(rect)) {}

Rect CMonitor::WorkArea() const {
  if (monitor_ != 0) {
    if (std::optional<MonitorInfo> info = display_.GetMonitorInfo(monitor_)) {
      return info->work_area;
    }
  }
  const Rect screen = screen_.Get(display_);
  return Rect{0, 0, screen.width(), screen.height()};
}

Rect ClampToArea(const Rect& rect, const Rect& area) {
  const int32_t width = rect.width();
  const int32_t height = rect.height();
  Rect r = rect;
  if (r.left < area.left)
    r = Rect::FromOriginSize({area.left, r.top}, {width, height});
  if (r.top < area.top)
    r = Rect::FromOriginSize({r.left, area.top}, {width, height});
  // Because the right edge is corrected after the left, a rectangle wider than the area wins on
  // the right. For example, -20..130 in a 0..100 area first moves to 0..150, then to -50..100.
  if (r.right > area.right) {
    r = Rect::FromOriginSize({area.right - width, r.top}, {width, height});
  }
  if (r.bottom > area.bottom) {
    r = Rect::FromOriginSize({r.left, area.bottom - height}, {width, height});
  }
  return r;
}

Rect ClampToWorkArea(Display& display, ScreenRectangle& screen,
                     const Rect& rect, int32_t inset) {
  Rect area = CMonitor(display, screen, rect).WorkArea().Inset(inset);
  if (area.width() <= 0 || area.height() <= 0) area = screen.Get(display);
  return ClampToArea(rect, area);
}

}  // namespace corvane
