// GtkDisplay: the Display of the GTK front end — the monitors GDK reports,
// with their geometry and work areas (the part not taken by panels, as the
// window manager announces it; the whole monitor without one).
//
// Monitor ids are the monitor's index in GDK's list plus one, valid until
// the monitor set changes. Without any monitor, DesktopWorkArea is empty,
// which the logic treats as a work area it cannot read.
//
// Ownership: the window system owns it. Threads: the GTK thread only.
#ifndef PLATFORM_GTK_WINDOW_SYSTEM_GTK_DISPLAY_H_
#define PLATFORM_GTK_WINDOW_SYSTEM_GTK_DISPLAY_H_

#include <gdk/gdk.h>

#include "platform/api/window/display.h"

namespace corvane {

class GtkDisplay : public Display {
 public:
  // display null: GDK's default display.
  explicit GtkDisplay(GdkDisplay* display = nullptr) : display_(display) {}

  MonitorId MonitorFromRect(const Rect& r) override;
  MonitorId MonitorFromPoint(Point p) override;
  std::optional<MonitorInfo> GetMonitorInfo(MonitorId monitor) override;
  Size PrimaryScreenSize() override;
  Rect DesktopWorkArea() override;

 private:
  GdkDisplay* display();
  GdkMonitor* Monitor(MonitorId id);
  // The primary monitor, else the first; 0 when there is none.
  MonitorId PrimaryId();

  GdkDisplay* display_;
};

}  // namespace corvane

#endif  // PLATFORM_GTK_WINDOW_SYSTEM_GTK_DISPLAY_H_
