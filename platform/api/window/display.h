// Display: the monitors of the desktop and their work areas (the part not
// taken by task bars), for placing windows on the visible screen.
//
// Threads: any user-interface thread; the answers describe the desktop at
// the moment of the call. Implementations: platform/window_model (monitors
// set by the test), toolkit implementations (the toolkit's monitor list).
#ifndef PLATFORM_API_WINDOW_DISPLAY_H_
#define PLATFORM_API_WINDOW_DISPLAY_H_

#include <cstdint>
#include <optional>

#include "platform/api/window/window_types.h"

namespace corvane {

// Names a monitor; 0 names none.
using MonitorId = uint32_t;

struct MonitorInfo {
  Rect rect;       // the whole monitor, screen coordinates
  Rect work_area;  // may be empty on a misconfigured desktop
  bool primary = false;
};

class Display {
 public:
  virtual ~Display() = default;

  // The monitor nearest to r: the one it overlaps most; when it overlaps
  // none, the one closest to it. 0 only when there is no monitor at all.
  virtual MonitorId MonitorFromRect(const Rect& r) = 0;
  virtual MonitorId MonitorFromPoint(Point p) = 0;
  // nullopt when the monitor's information cannot be read.
  virtual std::optional<MonitorInfo> GetMonitorInfo(MonitorId monitor) = 0;
  // Size of the primary screen (the screen metrics of the desktop).
  virtual Size PrimaryScreenSize() = 0;
  // Work area of the primary monitor (may be empty).
  virtual Rect DesktopWorkArea() = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_DISPLAY_H_
