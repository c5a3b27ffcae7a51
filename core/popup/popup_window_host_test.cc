// The add-on's popup slot: opening, placement on one and two monitors,
// resizing, showing with the tab, and operations without a popup.
#include "core/popup/popup_window_host.h"

#include <gtest/gtest.h>

#include "core/popup/popup_test_fixture.h"

namespace corvane {
namespace {

using PopupHostTest = PopupTest;

// Integer halving: a 398-pixel-wide rectangle at left 310 has its centre x at 509, and an odd
// width rounds toward the left, so the centred checks below allow a difference of 1.
Point Centre(const Rect& r) {
  return {r.left + r.width() / 2, r.top + r.height() / 2};
}

// With width 398 the switch point is 1.5 x 398 = 597 pixels of frame width, so a 596-wide frame
// goes to the cursor and a 597-wide one is centred. At the cursor the corner is the cursor plus
// 10, then clamped: cursor 1900,1030 gives 1910,1040, pulled back to 1910 - 398 = 1512 and 1030 -
// 166 = 864, while cursor -100,5 gives -90,15 with the left raised to 10.
TEST_F(PopupHostTest, FloatingPlacementAtCursorOrCentred) {
  // Primary work area 0,0,1920,1040; with the inset 10,10,1910,1030.
  static const struct {
    const char* name;
    Rect frame;
    Point cursor;
    bool at_cursor;
    Point expected_origin;  // at the cursor: the clamped corner
  } kCases[] = {
      {"narrow browser: at the cursor",
       {100, 100, 600, 700},
       {300, 300},
       true,
       {310, 310}},
      {"596 is narrower than 597",
       {100, 100, 696, 700},
       {300, 300},
       true,
       {310, 310}},
      {"597 is not narrower: centred",
       {100, 100, 697, 700},
       {300, 300},
       false,
       {}},
      {"wide browser: centred", {100, 100, 1100, 800}, {300, 300}, false, {}},
      {"cursor near the bottom-right corner",
       {1300, 400, 1800, 1000},
       {1900, 1030},
       true,
       {1512, 864}},
      {"cursor off the left of the screen",
       {0, 0, 500, 500},
       {-100, 5},
       true,
       {10, 15}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MoveFrame(c.frame);
    wm_.SetCursorPos(c.cursor);
    // Each pass opens again, which replaces the popup of the previous case.
    ASSERT_EQ(OpenFloating(398, 166), S_OK);
    const Rect r = WindowRect(popup_window());
    // For a floating popup, width x height is the whole window rectangle, not the client area.
    EXPECT_EQ(r.size(), (Size{398, 166}));
    if (c.at_cursor) {
      EXPECT_EQ(r.origin(), c.expected_origin);
    } else {
      const Point centre = Centre(r);
      EXPECT_NEAR(centre.x, Centre(c.frame).x, 1);
      EXPECT_NEAR(centre.y, Centre(c.frame).y, 1);
    }
    // Never outside the work area less 10.
    EXPECT_GE(r.left, 10);
    EXPECT_GE(r.top, 10);
    EXPECT_LE(r.right, 1910);
    EXPECT_LE(r.bottom, 1030);
  }
}

// The frame is 1000 wide, more than 1.5 x 600 = 900, so the popup is centred on 1900,1050 as
// 1600,850 to 2200,1250. The clamp to the inset work area then shifts it to end at 1910 on the
// right and at most 1030 at the bottom.
TEST_F(PopupHostTest, CentredFloatingPopupNearTheScreenEdgeStaysOnIt) {
  // The browser hangs off the bottom-right corner of the screen.
  MoveFrame({1400, 700, 2400, 1400});
  ASSERT_EQ(OpenFloating(600, 400), S_OK);
  const Rect r = WindowRect(popup_window());
  EXPECT_EQ(r.size(), (Size{600, 400}));
  EXPECT_EQ(r.right, 1910);
  EXPECT_LE(r.bottom, 1030);
  EXPECT_GE(r.top, 10);
}

TEST_F(PopupHostTest, PlacementOnTheSecondMonitor) {
  // The second monitor spans 1920 to 3200 across, and its work area starts at 1980, leaving 60
  // pixels on the left.
  desktop_.memory_display().AddMonitor({1920, 0, 3200, 1024},
                                       {1980, 0, 3200, 1024});
  // Narrow browser on the second monitor, cursor over its left task bar.
  MoveFrame({1950, 100, 2450, 700});
  wm_.SetCursorPos({1930, 500});
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  // The frame is 500 wide, under 597, so the corner goes to 1940,510. Its left is raised to this
  // work area's left plus 10, 1990, and the 398 x 166 size gives 2388,676.
  EXPECT_EQ(WindowRect(popup_window()), (Rect{1990, 510, 2388, 676}));

  // Wide browser there: centred over it.
  MoveFrame({2000, 50, 3150, 950});
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  // Centred over the frame: (2000 + 3150) / 2 = 2575 and (50 + 950) / 2 = 500.
  EXPECT_NEAR(Centre(WindowRect(popup_window())).x, 2575, 1);
  EXPECT_NEAR(Centre(WindowRect(popup_window())).y, 500, 1);
}

TEST_F(PopupHostTest, EmptyWorkAreaPlacesOnTheWholeScreen) {
  // With the work area emptied, the expected rectangle touches the screen's own edges: the cursor
  // corner 1810,1070 is pulled back to 1920 - 398 = 1522 and 1080 - 166 = 914, with no 10-pixel
  // inset.
  desktop_.memory_display().SetWorkArea(1, {});
  MoveFrame({1500, 100, 1900, 700});
  wm_.SetCursorPos({1800, 1060});
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  EXPECT_EQ(WindowRect(popup_window()), (Rect{1522, 914, 1920, 1080}));
}

TEST_F(PopupHostTest, CaptionedPopupIsCentredInTheFramesWorkArea) {
  // Even with a narrow browser the captioned popup does not follow the
  // cursor; centred over the browser, kept inside the work area.
  MoveFrame({1700, 900, 2100, 1200});
  wm_.SetCursorPos({10, 10});
  ASSERT_EQ(host_.OpenPopup(kServicePage, 398, 166), S_OK);
  const Rect r = WindowRect(popup_window());
  // The expected edges 1920 and 1040 are the work area itself, without the 10-pixel inset that
  // floating placement keeps.
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1040);
  // Right after OpenPopup the captioned window is not visible; the tests that show or resize it
  // complete its navigation first.
  EXPECT_FALSE(wm_.IsWindowVisible(popup_window()));
}

// For a captioned popup the requested size is the client area. The window keeps its centre within
// 1 pixel, and the hosted browser's window and the dialog's recorded size follow.
TEST_F(PopupHostTest, ResizeKeepsTheCentreAndStaysOnTheMonitor) {
  ASSERT_EQ(host_.OpenPopup(kServicePage, 420, 300), S_OK);
  ASSERT_TRUE(CompletePopupNavigation());
  const Hwnd popup = popup_window();
  const Point centre = Centre(WindowRect(popup));

  ASSERT_EQ(host_.ResizeClientArea(500, 260), S_OK);
  EXPECT_EQ(ClientRect(popup).size(), (Size{500, 260}));
  EXPECT_NEAR(Centre(WindowRect(popup)).x, centre.x, 1);
  EXPECT_NEAR(Centre(WindowRect(popup)).y, centre.y, 1);
  EXPECT_EQ(wm_.GetClientRect(hosted().window())->size(), (Size{500, 260}));
  EXPECT_EQ(dialog()->width(), 500);
  EXPECT_EQ(dialog()->height(), 260);

  // Grown past the screen's edge: moved back inside the work area less 10.
  wm_.MoveWindow(popup, {1500, 700, 1865, 1033}, false);
  ASSERT_EQ(host_.ResizeClientArea(800, 600), S_OK);
  const Rect r = WindowRect(popup);
  EXPECT_EQ(ClientRect(popup).size(), (Size{800, 600}));
  EXPECT_EQ(r.right, 1910);
  EXPECT_EQ(r.bottom, 1030);
}

// Unlike the captioned case, a floating popup's resize sets the outer window rectangle to the
// given size.
TEST_F(PopupHostTest, FloatingResizeIsTheWindowSize) {
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  ASSERT_EQ(host_.ResizeClientArea(300, 200), S_OK);
  EXPECT_EQ(WindowRect(popup_window()).size(), (Size{300, 200}));
}

TEST_F(PopupHostTest, ShowAndHideWithTheTab) {
  ASSERT_EQ(host_.OpenPopup(kServicePage, 420, 300), S_OK);
  ASSERT_TRUE(CompletePopupNavigation());
  const Hwnd popup = popup_window();
  // Hiding both hides the window and clears the module's active popup.
  ASSERT_EQ(host_.ShowPopup(false), S_OK);
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  EXPECT_FALSE(module_.active_popup());
  // The frame is made active first, so the check below shows that showing the popup moves
  // activation from the frame to the popup.
  wm_.SetActiveWindow(frame_);
  ASSERT_EQ(host_.ShowPopup(true), S_OK);
  EXPECT_TRUE(wm_.IsWindowVisible(popup));
  EXPECT_EQ(wm_.GetActiveWindow(), popup);
  EXPECT_EQ(module_.active_popup(), dialog());
}

// A captioned opening over a floating popup destroys the first window; the new dialog is not
// floating and, opened without an opener, records no opener address.
TEST_F(PopupHostTest, NewPopupReplacesTheOldOne) {
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  const Hwnd first = popup_window();
  ASSERT_EQ(host_.OpenPopup(kServicePage, 420, 300), S_OK);
  EXPECT_FALSE(wm_.IsWindow(first));
  EXPECT_TRUE(wm_.IsWindow(popup_window()));
  EXPECT_FALSE(dialog()->floating());
  EXPECT_TRUE(dialog()->opener_address().empty());
  EXPECT_EQ(module_.active_popup(), dialog());
  EXPECT_EQ(wm_.HookCount(), 2u);
}

// Without a popup each operation answers S_FALSE and no window is created.
TEST_F(PopupHostTest, OperationsWithoutAPopupDoNothing) {
  EXPECT_EQ(host_.ResizeClientArea(10, 10), S_FALSE);
  EXPECT_EQ(host_.NavigatePopup(kServicePage), S_FALSE);
  EXPECT_EQ(host_.ShowLoadingThenNavigate(1, 1, kServicePage, Bstr()), S_FALSE);
  EXPECT_EQ(host_.SetTitleMargin(1, 2, 3, 4), S_FALSE);
  EXPECT_EQ(host_.SetMouseWheel(1), S_FALSE);
  EXPECT_EQ(host_.ShowPopup(true), S_FALSE);
  EXPECT_EQ(host_.ClosePopup(), S_FALSE);
  EXPECT_EQ(wm_.AllWindows().size(), 1u);  // the frame only
}

TEST_F(PopupHostTest, DefaultsAndSettings) {
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  // A fresh floating popup starts with title margin 0,0,36,36, the wheel off and no loading
  // picture.
  EXPECT_EQ(dialog()->title_margin(), (TitleMargin{0, 0, 36, 36}));
  EXPECT_FALSE(dialog()->mouse_wheel_enabled());
  EXPECT_FALSE(dialog()->loading_picture_shown());
  host_.SetTitleMargin(4, 3, 2, 1);
  EXPECT_EQ(dialog()->title_margin(), (TitleMargin{4, 3, 2, 1}));
  // Any non-zero value enables the wheel, including a negative one.
  host_.SetMouseWheel(-1);
  EXPECT_TRUE(dialog()->mouse_wheel_enabled());
}

TEST_F(PopupHostTest, WithoutATabBrowserThePopupHasNoOwner) {
  owner_.tab = nullptr;
  ASSERT_EQ(OpenFloating(398, 166), S_OK);
  EXPECT_FALSE(wm_.GetOwner(popup_window()));
  // Centred on the work area.
  EXPECT_NEAR(Centre(WindowRect(popup_window())).x, 960, 1);
  EXPECT_NEAR(Centre(WindowRect(popup_window())).y, 520, 1);
}

// Destroying the host alone, with no ClosePopup call, destroys the popup's window and leaves no
// hook installed in the module.
TEST_F(PopupHostTest, HostGoingAwayClosesThePopup) {
  auto host = std::make_unique<PopupWindowHost>(env_, owner_);
  host->OpenPopup(kServicePage, 420, 300);
  const Hwnd popup = host->popup()->hwnd();
  host.reset();
  EXPECT_FALSE(wm_.IsWindow(popup));
  EXPECT_FALSE(module_.hook_installed());
}

}  // namespace
}  // namespace corvane
