/*
 * Checks GtkDisplay against the one monitor of the test display, skipping when there is no GUI or
 * the monitor count differs. SetUp reads the monitor's geometry straight from GDK, so the
 * expectations do not rest on GtkDisplay's own conversion.
 */
#include "platform/gtk/window_system/gtk_display.h"

#include <gtest/gtest.h>

#include "platform/testing/gui/gui_test_support.h"

namespace corvane {
namespace {

// On the test's virtual display: one 1280 × 1024 screen without panels.
class GtkDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiAvailable()) GTEST_SKIP() << "no display";
    GdkDisplay* display = gdk_display_get_default();
    // Every expectation below assumes id 1 is the only monitor.
    if (gdk_display_get_n_monitors(display) != 1) {
      GTEST_SKIP() << "not the single screen of the test display";
    }
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, 0), &g);
    screen_ = {g.x, g.y, g.x + g.width, g.y + g.height};
  }

  GtkDisplay display_;
  Rect screen_;
};

TEST_F(GtkDisplayTest, TheOneMonitorIsPrimaryAndHoldsTheWorkArea) {
  EXPECT_EQ(display_.PrimaryScreenSize(), screen_.size());
  const Rect area = display_.DesktopWorkArea();
  EXPECT_FALSE(area.IsEmpty());
  // The work area lies within the screen: intersecting them changes nothing.
  EXPECT_EQ(area.Intersect(screen_), area);
  std::optional<MonitorInfo> info = display_.GetMonitorInfo(1);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->primary);
  EXPECT_EQ(info->rect, screen_);
  EXPECT_EQ(info->work_area, area);
}

TEST_F(GtkDisplayTest, EveryRectangleAndPointFindsTheNearestMonitor) {
  static const Rect kRects[] = {
      {10, 10, 100, 100}, {-500, -500, -400, -400}, {5000, 5000, 5100, 5100}};
  // The second and third rectangles overlap no monitor and reach it through their centres.
  for (const Rect& r : kRects) EXPECT_EQ(display_.MonitorFromRect(r), 1u);
  // A point outside every monitor still gets the nearest one.
  EXPECT_EQ(display_.MonitorFromPoint({-1, -1}), 1u);
  EXPECT_EQ(display_.MonitorFromPoint({640, 512}), 1u);
}

TEST_F(GtkDisplayTest, UnknownMonitorsHaveNoInformation) {
  EXPECT_FALSE(display_.GetMonitorInfo(0).has_value());
  // 0 never names a monitor, and 2 is past the single one.
  EXPECT_FALSE(display_.GetMonitorInfo(2).has_value());
}

}  // namespace
}  // namespace corvane
