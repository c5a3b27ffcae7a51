// Placement of the add-on's own windows on the visible part of a monitor:
// the module-wide screen rectangle (the fallback when a work area is
// empty or unreadable), CMonitor (one monitor and its work area) and
// ClampToWorkArea (moves a rectangle, without resizing it, into the work
// area of the monitor nearest to it).
//
// Ownership: the add-on module keeps one ScreenRectangle for the process;
// CMonitor is a short-lived value made where a placement is computed.
// Threads: ScreenRectangle may be used from several tab threads (it locks);
// CMonitor and ClampToWorkArea on the window thread whose Display they use.
#ifndef CORE_POPUP_MONITOR_H_
#define CORE_POPUP_MONITOR_H_

#include <cstdint>

#include "base/mutex.h"
#include "platform/api/window/display.h"
#include "platform/api/window/window_types.h"

namespace corvane {

// The module-wide screen rectangle. It starts empty; whenever it is read
// while its width or height is below kMinimumSide it is first set to
// 0, 0, primary screen width, primary screen height.
class ScreenRectangle {
 public:
  static constexpr int32_t kMinimumSide = 256;

  Rect Get(Display& display);

 private:
  Mutex mutex_;
  Rect rect_ GUARDED_BY(mutex_);
};

// One monitor of the desktop: the one nearest to a rectangle.
class CMonitor {
 public:
  // The monitor the rectangle overlaps most, or the closest one.
  CMonitor(Display& display, ScreenRectangle& screen, const Rect& rect);

  MonitorId id() const { return monitor_; }
  // The monitor's work area; when its information cannot be read (or
  // there is no monitor at all), the screen rectangle's size at 0, 0.
  Rect WorkArea() const;

 private:
  Display& display_;
  ScreenRectangle& screen_;
  MonitorId monitor_;
};

// Moves `rect` into the work area of its nearest monitor shrunk by `inset`
// pixels on every side, keeping its size. An area without width or height
// is replaced by the screen rectangle. The left, top, right and bottom
// edges are corrected in that order, so a rectangle larger than the area
// ends on the area's right and bottom edges.
Rect ClampToWorkArea(Display& display, ScreenRectangle& screen,
                     const Rect& rect, int32_t inset);

// The same four corrections against a given area (no monitor lookup).
Rect ClampToArea(const Rect& rect, const Rect& area);

}  // namespace corvane

#endif  // CORE_POPUP_MONITOR_H_
