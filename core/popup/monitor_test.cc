#include "core/popup/monitor.h"

#include <gtest/gtest.h>

#include "platform/window_model/memory_display.h"

namespace corvane {
namespace {

// Primary monitor 1920 x 1080 with a 40-pixel task bar at the bottom; a
// second monitor 1280 x 1024 to its right with a task bar on its left.
class MonitorTest : public ::testing::Test {
 protected:
  void AddSecondMonitor() {
    second_ = display_.AddMonitor({1920, 0, 3200, 1024}, {1980, 0, 3200, 1024});
  }

  MemoryDisplay display_;
  ScreenRectangle screen_;
  MonitorId second_ = 0;
};

TEST_F(MonitorTest, ClampOnOneMonitorKeepsSizeAndInset) {
  // Work area 0,0,1920,1040 less 10 on every side: 10,10,1910,1030.
  static const struct {
    const char* name;
    Rect in;
    Rect out;
  } kCases[] = {
      {"inside", {100, 100, 498, 266}, {100, 100, 498, 266}},
      {"touching the inset", {10, 10, 408, 176}, {10, 10, 408, 176}},
      {"left of it", {-50, 100, 348, 266}, {10, 100, 408, 266}},
      {"above it", {100, -300, 498, -134}, {100, 10, 498, 176}},
      {"beyond the right", {1800, 100, 2198, 266}, {1512, 100, 1910, 266}},
      {"below, on the task bar", {100, 1000, 498, 1166}, {100, 864, 498, 1030}},
      {"past the bottom-right corner",
       {1900, 1000, 2298, 1166},
       {1512, 864, 1910, 1030}},
      {"far off-screen", {9000, 9000, 9398, 9166}, {1512, 864, 1910, 1030}},
      {"far off to the upper left",
       {-9000, -9000, -8602, -8834},
       {10, 10, 408, 176}},
      // Larger than the area: ends on the right and bottom edges.
      {"wider and taller than the area",
       {0, 0, 2000, 1100},
       {-90, -70, 1910, 1030}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Rect out = ClampToWorkArea(display_, screen_, c.in, 10);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(out.size(), c.in.size());
  }
}

TEST_F(MonitorTest, ClampUsesTheNearestOfTwoMonitors) {
  AddSecondMonitor();
  // Second work area less 10: 1990,10,3190,1014.
  static const struct {
    const char* name;
    Rect in;
    Rect out;
  } kCases[] = {
      {"inside the second", {2500, 300, 2898, 466}, {2500, 300, 2898, 466}},
      {"mostly on the second, over its task bar",
       {1900, 300, 2298, 466},
       {1990, 300, 2388, 466}},
      {"mostly on the primary", {1700, 300, 2098, 466}, {1512, 300, 1910, 466}},
      {"below the second", {2500, 1100, 2898, 1266}, {2500, 848, 2898, 1014}},
      {"right of everything", {5000, 300, 5398, 466}, {2792, 300, 3190, 466}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClampToWorkArea(display_, screen_, c.in, 10), c.out);
  }
}

TEST_F(MonitorTest, EmptyWorkAreaFallsBackToTheScreenRectangle) {
  // A work area that the inset leaves without height: the whole primary
  // screen is used, without inset.
  display_.SetWorkArea(1, {0, 0, 1920, 15});
  EXPECT_EQ(ClampToWorkArea(display_, screen_, {1800, 1000, 2198, 1166}, 10),
            (Rect{1522, 914, 1920, 1080}));
  display_.SetWorkArea(1, {});
  EXPECT_EQ(ClampToWorkArea(display_, screen_, {-5, -5, 395, 195}, 10),
            (Rect{0, 0, 400, 200}));
}

TEST_F(MonitorTest, UnreadableMonitorGivesTheScreenAtOrigin) {
  AddSecondMonitor();
  display_.SetReadable(second_, false);
  const CMonitor monitor(display_, screen_, {2500, 300, 2898, 466});
  EXPECT_EQ(monitor.id(), second_);
  EXPECT_EQ(monitor.WorkArea(), (Rect{0, 0, 1920, 1080}));
  // The clamp then keeps the rectangle on the primary screen area.
  EXPECT_EQ(ClampToWorkArea(display_, screen_, {2500, 300, 2898, 466}, 10),
            (Rect{1512, 300, 1910, 466}));

  const CMonitor primary(display_, screen_, {10, 10, 20, 20});
  EXPECT_EQ(primary.WorkArea(), (Rect{0, 0, 1920, 1040}));
}

TEST_F(MonitorTest, NoMonitorAtAll) {
  // The screen rectangle was read while the desktop had its monitor.
  EXPECT_EQ(screen_.Get(display_), (Rect{0, 0, 1920, 1080}));
  display_.ClearMonitors();
  const CMonitor none(display_, screen_, {0, 0, 100, 100});
  EXPECT_EQ(none.id(), 0u);
  EXPECT_EQ(none.WorkArea(), (Rect{0, 0, 1920, 1080}));
}

TEST_F(MonitorTest, ScreenRectangleIsTakenOnceUnlessTooSmall) {
  EXPECT_EQ(screen_.Get(display_), (Rect{0, 0, 1920, 1080}));
  // Once set it stays, even when the primary screen changes.
  display_.ClearMonitors();
  display_.AddMonitor({0, 0, 1024, 768}, {0, 0, 1024, 740});
  EXPECT_EQ(screen_.Get(display_), (Rect{0, 0, 1920, 1080}));

  // Read first on a tiny screen, it is read again until it is big enough.
  ScreenRectangle fresh;
  display_.ClearMonitors();
  const MonitorId tiny =
      display_.AddMonitor({0, 0, 200, 800}, {0, 0, 200, 800});
  EXPECT_EQ(fresh.Get(display_), (Rect{0, 0, 200, 800}));
  display_.ClearMonitors();
  display_.AddMonitor({0, 0, 800, 600}, {0, 0, 800, 560});
  EXPECT_EQ(fresh.Get(display_), (Rect{0, 0, 800, 600}));
  (void)tiny;
}

TEST(ClampToAreaTest, EdgesAreCorrectedLeftTopRightBottom) {
  const Rect area{0, 0, 100, 100};
  // A rectangle wider than the area: the left correction is undone by the
  // right one.
  EXPECT_EQ(ClampToArea({-20, 10, 130, 40}, area), (Rect{-50, 10, 100, 40}));
  EXPECT_EQ(ClampToArea({20, -20, 50, 130}, area), (Rect{20, -50, 50, 100}));
  EXPECT_EQ(ClampToArea({20, 20, 50, 50}, area), (Rect{20, 20, 50, 50}));
}

}  // namespace
}  // namespace corvane
