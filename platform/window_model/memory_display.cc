/*
 * Keeps the in-memory desktop's monitors in a vector searched linearly. Ids come from a counter
 * that starts at 1 and is never reset, so 0 always means no monitor. Rectangle lookup prefers the
 * largest overlap and falls back to the nearest monitor. Point lookup uses containment first, then
 * the rectangle rule. AddMonitor keeps a single primary.
 */
#include "platform/window_model/memory_display.h"

#include <algorithm>
#include <limits>

namespace corvane {
namespace {

// Gap between two rectangles along one axis (0 when they overlap or touch).
int64_t Gap(int32_t a_begin, int32_t a_end, int32_t b_begin, int32_t b_end) {
  // The differences are taken in 64 bits so int32 extremes cannot overflow. Example: monitor
  // 0..1920 and rect 3500..3900 give a gap of 1580.
  if (b_begin >= a_end) return static_cast<int64_t>(b_begin) - a_end;
  if (a_begin >= b_end) return static_cast<int64_t>(a_begin) - b_end;
  return 0;
}

}  // namespace

MemoryDisplay::MemoryDisplay() {
  AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
}

MemoryDisplay::Monitor* MemoryDisplay::Find(MonitorId id) {
  for (Monitor& m : monitors_) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// Falls back to the first monitor when none is flagged, and returns null only when the list is
// empty.
const MemoryDisplay::Monitor* MemoryDisplay::Primary() const {
  for (const Monitor& m : monitors_) {
    if (m.info.primary) return &m;
  }
  return monitors_.empty() ? nullptr : &monitors_.front();
}

// Overlap areas are compared strictly, so among equal areas the earlier monitor wins unless a
// later one is primary. A zero area never wins, which leaves best at 0 when nothing overlaps.
MonitorId MemoryDisplay::MonitorFromRect(const Rect& r) {
  if (r.IsEmpty()) return MonitorFromPoint(r.origin());
  // Most overlap wins; the primary monitor first among equals.
  MonitorId best = 0;
  int64_t best_area = 0;
  for (const Monitor& m : monitors_) {
    const int64_t area = m.info.rect.Intersect(r).Area();
    if (area > best_area || (area == best_area && area > 0 && m.info.primary)) {
      best = m.id;
      best_area = area;
    }
  }
  if (best) return best;
  // No overlap: the closest monitor.
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  // Squared distance between the nearest edges. Ties keep the earlier monitor, and an empty list
  // returns 0.
  for (const Monitor& m : monitors_) {
    const int64_t dx =
        Gap(m.info.rect.left, m.info.rect.right, r.left, r.right);
    const int64_t dy =
        Gap(m.info.rect.top, m.info.rect.bottom, r.top, r.bottom);
    const int64_t distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best = m.id;
      best_distance = distance;
    }
  }
  return best;
}

// Contains excludes the right and bottom edges. The fallback 1x1 rect is never empty, so
// MonitorFromRect does not call back here.
MonitorId MemoryDisplay::MonitorFromPoint(Point p) {
  for (const Monitor& m : monitors_) {
    if (m.info.rect.Contains(p)) return m.id;
  }
  return MonitorFromRect({p.x, p.y, p.x + 1, p.y + 1});
}

// Unknown and unreadable ids both give nullopt.
std::optional<MonitorInfo> MemoryDisplay::GetMonitorInfo(MonitorId monitor) {
  Monitor* m = Find(monitor);
  if (!m || !m->readable) return std::nullopt;
  return m->info;
}

Size MemoryDisplay::PrimaryScreenSize() {
  const Monitor* m = Primary();
  return m ? m->info.rect.size() : Size{};
}

Rect MemoryDisplay::DesktopWorkArea() {
  const Monitor* m = Primary();
  return m ? m->info.work_area : Rect{};
}

void MemoryDisplay::ClearMonitors() { monitors_.clear(); }

// The first monitor of an empty list is made primary even when primary is false.
MonitorId MemoryDisplay::AddMonitor(const Rect& rect, const Rect& work_area,
                                    bool primary) {
  if (primary) {
    for (Monitor& m : monitors_) m.info.primary = false;
  } else if (monitors_.empty()) {
    primary = true;
  }
  const MonitorId id = next_id_++;
  monitors_.push_back(Monitor{id, MonitorInfo{rect, work_area, primary}});
  return id;
}

// Unknown ids are ignored, here and in SetReadable.
void MemoryDisplay::SetWorkArea(MonitorId monitor, const Rect& work_area) {
  if (Monitor* m = Find(monitor)) m->info.work_area = work_area;
}

void MemoryDisplay::SetReadable(MonitorId monitor, bool readable) {
  if (Monitor* m = Find(monitor)) m->readable = readable;
}

}  // namespace corvane
