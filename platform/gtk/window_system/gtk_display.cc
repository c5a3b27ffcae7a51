/*
 * Answers monitor queries from GDK's monitor list, re-read on every call, so a changed monitor set
 * is seen at once. GdkRectangle's origin and size become an edge-based Rect, and monitors are
 * numbered by list index plus one so that 0 means none. MonitorFromRect picks the largest overlap
 * and otherwise falls back to the monitor nearest the rectangle's centre. The primary-monitor
 * queries all go through GetMonitorInfo of PrimaryId.
 */
#include "platform/gtk/window_system/gtk_display.h"

#include <cstdlib>
#include <limits>

namespace corvane {
namespace {

Rect ToRect(const GdkRectangle& r) {
  // Right and bottom are exclusive: x 0 with width 1280 gives left 0 and right 1280.
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// Distance from a point to a rectangle along both axes (0 inside).
int64_t Distance(const Rect& r, Point p) {
  // A point on the exclusive edge is already outside. For left 0 and right 1280, x 1285 gives dx
  // 6. The squared sum orders the distances like the true ones without a square root.
  int64_t dx =
      p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  int64_t dy =
      p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

GdkDisplay* GtkDisplay::display() {
  return display_ ? display_ : gdk_display_get_default();
}

GdkMonitor* GtkDisplay::Monitor(MonitorId id) {
  GdkDisplay* d = display();
  if (!d || id == 0) return nullptr;
  // Ids start at 1, so id 1 is GDK index 0; id 0 was refused above.
  return gdk_display_get_monitor(d, static_cast<int>(id) - 1);
}

MonitorId GtkDisplay::PrimaryId() {
  GdkDisplay* d = display();
  if (!d) return 0;
  const int count = gdk_display_get_n_monitors(d);
  if (count <= 0) return 0;
  // When this is null or not in the list, the loop finds nothing and the first monitor is used.
  GdkMonitor* primary = gdk_display_get_primary_monitor(d);
  for (int i = 0; i < count; ++i) {
    if (gdk_display_get_monitor(d, i) == primary) return i + 1;
  }
  return 1;
}

MonitorId GtkDisplay::MonitorFromRect(const Rect& r) {
  GdkDisplay* d = display();
  if (!d) return 0;
  const int count = gdk_display_get_n_monitors(d);
  MonitorId best = 0;
  int64_t best_area = 0;
  for (int i = 0; i < count; ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(d, i), &g);
    const int64_t area = ToRect(g).Intersect(r).Area();
    // Strict comparison keeps the earlier monitor on ties, and a zero overlap is never chosen, so
    // a rectangle touching no monitor falls through.
    if (area > best_area) {
      best_area = area;
      best = i + 1;
    }
  }
  if (best) return best;
  // For example, {5000, 5000, 5100, 5100} overlaps no monitor and is placed by its centre (5050,
  // 5050).
  return MonitorFromPoint({r.left + r.width() / 2, r.top + r.height() / 2});
}

MonitorId GtkDisplay::MonitorFromPoint(Point p) {
  GdkDisplay* d = display();
  if (!d) return 0;
  const int count = gdk_display_get_n_monitors(d);
  MonitorId best = 0;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < count; ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(d, i), &g);
    const int64_t distance = Distance(ToRect(g), p);
    // A point inside a monitor scores 0; ties keep the earlier monitor, and with no monitors the
    // result stays 0.
    if (distance < best_distance) {
      best_distance = distance;
      best = i + 1;
    }
  }
  return best;
}

std::optional<MonitorInfo> GtkDisplay::GetMonitorInfo(MonitorId monitor) {
  GdkMonitor* m = Monitor(monitor);
  if (!m) return std::nullopt;
  GdkRectangle geometry, work_area;
  gdk_monitor_get_geometry(m, &geometry);
  gdk_monitor_get_workarea(m, &work_area);
  MonitorInfo info;
  info.rect = ToRect(geometry);
  info.work_area = ToRect(work_area);
  info.primary = monitor == PrimaryId();
  return info;
}

Size GtkDisplay::PrimaryScreenSize() {
  std::optional<MonitorInfo> info = GetMonitorInfo(PrimaryId());
  // An empty Size when there is no primary monitor.
  return info ? info->rect.size() : Size{};
}

Rect GtkDisplay::DesktopWorkArea() {
  std::optional<MonitorInfo> info = GetMonitorInfo(PrimaryId());
  return info ? info->work_area : Rect{};
}

}  // namespace corvane
