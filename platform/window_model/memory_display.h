// MemoryDisplay: the monitors of the in-memory desktop, as the test
// arranges them. It starts with one primary monitor of 1920 x 1080 whose
// work area leaves a 40-pixel task bar at the bottom.
//
// Ownership: the test (through MemoryWindowSystem). Threads: the test's.
#ifndef PLATFORM_WINDOW_MODEL_MEMORY_DISPLAY_H_
#define PLATFORM_WINDOW_MODEL_MEMORY_DISPLAY_H_

#include <vector>

#include "platform/api/window/display.h"

namespace corvane {

class MemoryDisplay : public Display {
 public:
  MemoryDisplay();

  MonitorId MonitorFromRect(const Rect& r) override;
  MonitorId MonitorFromPoint(Point p) override;
  std::optional<MonitorInfo> GetMonitorInfo(MonitorId monitor) override;
  Size PrimaryScreenSize() override;
  Rect DesktopWorkArea() override;

  // --- Test controls ---
  void ClearMonitors();
  // Adds a monitor; the first one added (or one marked primary) is the
  // primary monitor.
  MonitorId AddMonitor(const Rect& rect, const Rect& work_area,
                       bool primary = false);
  void SetWorkArea(MonitorId monitor, const Rect& work_area);
  // An unreadable monitor answers GetMonitorInfo with nullopt.
  void SetReadable(MonitorId monitor, bool readable);

 private:
  struct Monitor {
    MonitorId id;
    MonitorInfo info;
    bool readable = true;
  };
  Monitor* Find(MonitorId id);
  const Monitor* Primary() const;

  std::vector<Monitor> monitors_;
  MonitorId next_id_ = 1;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_MEMORY_DISPLAY_H_
