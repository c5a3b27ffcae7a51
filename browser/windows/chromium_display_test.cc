/*
 * Checks ChromiumDisplay through a query lambda that counts its calls. The first test answers at
 * once and expects one monitor that takes every rectangle and point, with the query run only once.
 * The second withholds the answer, expecting monitor 0 and empty sizes, then answers.
 */
#include "browser/windows/chromium_display.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ChromiumDisplayTest, OneMonitorWithTheScreenAndItsAvailableArea) {
  int queries = 0;
  ChromiumDisplay display([&]() -> std::optional<ScreenMetrics> {
    ++queries;
    return ScreenMetrics{{0, 0, 1280, 1024}, {0, 24, 1280, 1024}};
  });
  EXPECT_EQ(display.PrimaryScreenSize(), (Size{1280, 1024}));
  EXPECT_EQ(display.DesktopWorkArea(), (Rect{0, 24, 1280, 1024}));
  // Rectangles inside, far above-left of and far below-right of the screen all map to the one
  // monitor.
  static const Rect kRects[] = {
      {10, 10, 100, 100}, {-500, -500, -400, -400}, {5000, 5000, 5100, 5100}};
  for (const Rect& r : kRects) {
    EXPECT_EQ(display.MonitorFromRect(r), ChromiumDisplay::kMonitor);
  }
  EXPECT_EQ(display.MonitorFromPoint({-1, -1}), ChromiumDisplay::kMonitor);
  std::optional<MonitorInfo> info =
      display.GetMonitorInfo(ChromiumDisplay::kMonitor);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(info->primary);
  EXPECT_EQ(info->rect, (Rect{0, 0, 1280, 1024}));
  EXPECT_EQ(info->work_area, (Rect{0, 24, 1280, 1024}));
  // Only kMonitor has info: 2 and 0 are no monitor.
  EXPECT_FALSE(display.GetMonitorInfo(2).has_value());
  EXPECT_FALSE(display.GetMonitorInfo(0).has_value());
  // Asked once, then kept.
  EXPECT_EQ(queries, 1);
}

TEST(ChromiumDisplayTest, NoAnswerMeansNoMonitorAndIsAskedAgainLater) {
  int queries = 0;
  bool answer = false;
  ChromiumDisplay display([&]() -> std::optional<ScreenMetrics> {
    ++queries;
    if (!answer) return std::nullopt;
    return ScreenMetrics{{0, 0, 800, 600}, {0, 0, 800, 600}};
  });
  EXPECT_EQ(display.MonitorFromPoint({1, 1}), 0u);
  EXPECT_FALSE(display.GetMonitorInfo(ChromiumDisplay::kMonitor).has_value());
  EXPECT_TRUE(display.DesktopWorkArea().IsEmpty());
  EXPECT_EQ(display.PrimaryScreenSize(), (Size{}));
  answer = true;
  EXPECT_EQ(display.MonitorFromPoint({1, 1}), ChromiumDisplay::kMonitor);
  EXPECT_EQ(display.PrimaryScreenSize(), (Size{800, 600}));
  // Each of the four calls without an answer asked again. The fifth got the answer and kept it, so
  // PrimaryScreenSize asked nothing: 4 + 1 = 5.
  EXPECT_EQ(queries, 5);
}

}  // namespace
}  // namespace corvane
