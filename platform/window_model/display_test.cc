/*
 * Checks how MemoryDisplay picks a monitor for rectangles and points and reports its data. A
 * fixture sets up two side-by-side monitors. Rect containment, inset and intersection, and signed
 * mouse coordinates packed into LPARAM, are tested too.
 */
#include <gtest/gtest.h>

#include "platform/window_model/memory_display.h"

namespace corvane {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  // Clearing removes the default monitor, so the first one added becomes primary. The second work
  // area starts at 1980, which leaves a 60-pixel bar on its left.
  void SetUp() override {
    display_.ClearMonitors();
    // Primary 1920 x 1080 with a task bar; a second screen to its right,
    // 1280 x 1024, with its task bar on the left.
    primary_ = display_.AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
    second_ = display_.AddMonitor({1920, 0, 3200, 1024}, {1980, 0, 3200, 1024});
  }
  Rect WorkAreaFor(const Rect& r) {
    return display_.GetMonitorInfo(display_.MonitorFromRect(r))->work_area;
  }

  MemoryDisplay display_;
  MonitorId primary_ = 0;
  MonitorId second_ = 0;
};

// Mostly primary: {1700..2000} overlaps the primary by 220 and the second by 80. Mostly second:
// {1800..2300} overlaps them by 120 and 380. Below the second: the gap to the second is 76 down,
// 5776 squared, while the primary's is 580 across and 20 down, 336400. Empty rects are looked up
// by their origin point.
TEST_F(DisplayTest, NearestMonitorOfARectangle) {
  static const struct {
    const char* what;
    Rect rect;
    bool on_second;
  } kCases[] = {
      {"inside the primary", {100, 100, 500, 400}, false},
      {"inside the second", {2000, 100, 2400, 400}, true},
      {"spanning, mostly primary", {1700, 100, 2000, 400}, false},
      {"spanning, mostly second", {1800, 100, 2300, 400}, true},
      {"off to the left", {-900, 100, -500, 400}, false},
      {"off to the right", {3500, 100, 3900, 400}, true},
      {"below the second only", {2500, 1100, 2700, 1300}, true},
      {"above the primary", {100, -800, 500, -400}, false},
      {"empty, a point on the second", {2100, 50, 2100, 50}, true},
      {"empty, a point off screen left", {-50, 50, -50, 50}, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(display_.MonitorFromRect(c.rect),
              c.on_second ? second_ : primary_)
        << c.what;
  }
}

TEST_F(DisplayTest, WorkAreasOfTheNearestMonitor) {
  EXPECT_EQ(WorkAreaFor({-900, 100, -500, 400}), (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(WorkAreaFor({3500, 100, 3900, 400}), (Rect{1980, 0, 3200, 1024}));
}

// An empty work area is returned unchanged. Unreadability affects only the monitor it was set on.
TEST_F(DisplayTest, EmptyWorkAreaAndUnreadableMonitorAreReported) {
  display_.SetWorkArea(second_, {0, 0, 0, 0});
  EXPECT_TRUE(WorkAreaFor({2000, 0, 2100, 100}).IsEmpty());
  display_.SetReadable(second_, false);
  EXPECT_FALSE(display_.GetMonitorInfo(second_).has_value());
  EXPECT_TRUE(display_.GetMonitorInfo(primary_).has_value());
}

// Adding a monitor marked primary clears the flag on all others, and PrimaryScreenSize follows the
// new primary.
TEST_F(DisplayTest, PrimaryScreenAndDesktopWorkArea) {
  EXPECT_EQ(display_.PrimaryScreenSize(), (Size{1920, 1080}));
  EXPECT_EQ(display_.DesktopWorkArea(), (Rect{0, 0, 1920, 1040}));
  display_.AddMonitor({-1024, 0, 0, 768}, {-1024, 0, 0, 728}, true);
  EXPECT_EQ(display_.PrimaryScreenSize(), (Size{1024, 768}));
  EXPECT_TRUE(
      display_.GetMonitorInfo(display_.MonitorFromPoint({-5, 5}))->primary);
  EXPECT_FALSE(display_.GetMonitorInfo(primary_)->primary);
}

// With no monitors, every query returns its empty value and id 0 stands for no monitor.
TEST_F(DisplayTest, NoMonitorAtAll) {
  display_.ClearMonitors();
  EXPECT_EQ(display_.MonitorFromRect({0, 0, 10, 10}), 0u);
  EXPECT_FALSE(display_.GetMonitorInfo(0).has_value());
  EXPECT_EQ(display_.PrimaryScreenSize(), (Size{0, 0}));
  EXPECT_TRUE(display_.DesktopWorkArea().IsEmpty());
}

// Contains includes the left and top edges but not the right and bottom. ContainsStrictly excludes
// all four edges. Inset(30) on a height of 50 leaves nothing.
TEST(RectTest, EdgesAndInsets) {
  const Rect r{10, 20, 110, 70};
  static const struct {
    Point p;
    bool contains;
    bool strictly;
  } kCases[] = {
      {{10, 20}, true, false},   {{109, 69}, true, true},
      {{110, 50}, false, false}, {{50, 70}, false, false},
      {{11, 21}, true, true},    {{9, 30}, false, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(r.Contains(c.p), c.contains) << c.p.x << "," << c.p.y;
    EXPECT_EQ(r.ContainsStrictly(c.p), c.strictly) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(r.Inset(10), (Rect{20, 30, 100, 60}));
  EXPECT_TRUE(r.Inset(30).IsEmpty());
  EXPECT_EQ(r.Intersect({100, 0, 200, 30}), (Rect{100, 20, 110, 30}));
  EXPECT_TRUE(r.Intersect({200, 0, 300, 30}).IsEmpty());
}

// Coordinates at both ends of the 16-bit range survive the round trip with their sign, and
// WheelDelta reads the high word as signed.
TEST(RectTest, MouseParametersKeepTheirSign) {
  static const Point kPoints[] = {
      {0, 0}, {-10, 5}, {32767, -32768}, {640, 480}};
  for (const Point& p : kPoints) {
    EXPECT_EQ(PointFromLparam(MakeLparam(p.x, p.y)), p);
  }
  EXPECT_EQ(WheelDelta(static_cast<WPARAM>(MakeLparam(0, -120))), -120);
}

}  // namespace
}  // namespace corvane
