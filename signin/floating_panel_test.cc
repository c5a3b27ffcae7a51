#include "signin/floating_panel.h"

#include <map>

#include "gtest/gtest.h"
#include "platform/api/page/page_operations.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/window_model/memory_window_system.h"
#include "signin/floating_panel_test_support.h"

namespace corvane {
namespace {

using panel_test::ExecRecordingAddon;

constexpr Point kShowAt{400, 300};
// Screen points on and off the panel once it shows at kShowAt.
constexpr Point kOnPanel{450, 310};
constexpr Point kOffPanel{700, 600};

class FloatingPanelTest : public ::testing::Test {
 protected:
  FloatingPanelTest() {
    WindowParams tab;
    tab.class_name = u"TabWindow";
    tab.style = WS_POPUP | WS_VISIBLE;
    tab.rect = {0, 0, 1024, 768};
    tab_ = wm_.CreateWindow(std::move(tab));
    wm_.SetActiveWindow(tab_);
    desktop_.input_state().SetCursorPos(kOffPanel);
    EXPECT_TRUE(panel_.Create(tab_));
  }

  void Pump() { PumpMessages(loop_); }
  bool Visible() { return wm_.IsWindowVisible(panel_.hwnd()); }
  std::map<uintptr_t, int64_t> Timers() { return wm_.Timers(panel_.hwnd()); }

  void ShowNow(intptr_t controller = 7) {
    panel_.Show(controller, kShowAt);
    clock_.Advance(kPanelTimerDelayMs);
    ASSERT_TRUE(Visible());
  }
  void Mouse(MessageId message, Point screen) {
    desktop_.input_state().SetCursorPos(screen);
    wm_.PostMouse(panel_.hwnd(), message, screen);
    Pump();
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  Hwnd tab_;
  ComPtr<ExecRecordingAddon> addon_ = MakeComObject<ExecRecordingAddon>();
  CFloatingPanel panel_{desktop_, addon_.get()};
};

TEST_F(FloatingPanelTest, HiddenLayeredWindowOfTheBitmapSize) {
  const Hwnd h = panel_.hwnd();
  ASSERT_TRUE(wm_.IsWindow(h));
  EXPECT_FALSE(Visible());
  EXPECT_EQ(wm_.GetOwner(h), tab_);
  EXPECT_EQ(wm_.GetClientRect(h)->size(), (Size{148, 36}));
  EXPECT_EQ(panel_.Width(), 148);
  EXPECT_NE(wm_.GetExStyle(h) & WS_EX_LAYERED, 0u);
  const std::optional<LayeredAttributes> layered = wm_.GetLayeredAttributes(h);
  ASSERT_TRUE(layered);
  EXPECT_EQ(layered->color_key, Rgb(255, 0, 0));
  EXPECT_EQ(layered->flags & LWA_COLORKEY, LWA_COLORKEY);
  // The toolkit draws the bitmap as the window's picture, at its size.
  const std::optional<WindowPicture> picture = wm_.GetWindowPicture(h);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->png_base64, kFloatingPanelBitmap.base64_png);
  EXPECT_EQ(picture->size, (Size{148, 36}));
  EXPECT_FALSE(panel_.Create(tab_)) << "one window per panel";
}

TEST_F(FloatingPanelTest, ShowsAfterItsDelayWithoutActivation) {
  panel_.Show(7, kShowAt);
  EXPECT_EQ(Timers(), (std::map<uintptr_t, int64_t>{{kPanelShowTimer, 300}}));
  clock_.Advance(kPanelTimerDelayMs - 1);
  EXPECT_FALSE(Visible());
  clock_.Advance(1);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(wm_.GetWindowRect(panel_.hwnd())->origin(), kShowAt);
  EXPECT_EQ(wm_.GetWindowRect(panel_.hwnd())->size(), (Size{148, 36}));
  EXPECT_EQ(wm_.GetActiveWindow(), tab_);
  EXPECT_TRUE(Timers().empty()) << "the show timer stops itself";
  EXPECT_EQ(panel_.controller(), 7);
}

TEST_F(FloatingPanelTest, HideRequestBeforeTheShowCancelsIt) {
  panel_.Show(7, kShowAt);
  clock_.Advance(100);
  panel_.Hide();
  clock_.Advance(2000);
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(Timers().empty());
}

TEST_F(FloatingPanelTest, HideWaitsWhileTheCursorRestsOnThePanel) {
  ShowNow();
  desktop_.input_state().SetCursorPos(kOnPanel);
  panel_.Hide();
  clock_.Advance(kPanelTimerDelayMs * 3);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(Timers().count(kPanelHideTimer), 1u) << "still waiting";

  desktop_.input_state().SetCursorPos(kOffPanel);
  clock_.Advance(kPanelTimerDelayMs);
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(Timers().empty());
  EXPECT_EQ(desktop_.input_state().cursor_shape(), CursorShape::kArrow);
}

TEST_F(FloatingPanelTest, ShowDuringAPendingHideKeepsThePanel) {
  // The mouse leaves the id input (hide request) and enters the password
  // input (show request) within the delay.
  ShowNow(7);
  panel_.Hide();
  clock_.Advance(100);
  const Point password_at{400, 340};
  panel_.Show(7, password_at);
  clock_.Advance(1000);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(wm_.GetWindowRect(panel_.hwnd())->origin(), password_at);
}

TEST_F(FloatingPanelTest, MouseOverThePanelTakesTheCaptureAndGivesItBack) {
  WindowParams other;
  other.style = WS_POPUP | WS_VISIBLE;
  other.rect = {0, 0, 10, 10};
  const Hwnd holder = wm_.CreateWindow(std::move(other));
  desktop_.input().SetCapture(holder);

  ShowNow();
  panel_.Hide();
  // The pointer arrives over the panel while another window holds the
  // capture (a desktop delivers it to the window under the pointer here).
  desktop_.input_state().SetCursorPos(kOnPanel);
  wm_.SendMessage(panel_.hwnd(), WM_MOUSEMOVE, 0,
                  MakeLparam(kOnPanel.x - kShowAt.x, kOnPanel.y - kShowAt.y));
  EXPECT_EQ(desktop_.input().GetCapture(), panel_.hwnd());
  EXPECT_TRUE(panel_.captured());
  EXPECT_EQ(desktop_.input_state().cursor_shape(), CursorShape::kHand);
  EXPECT_TRUE(Timers().empty()) << "moving over the panel stops both timers";
  clock_.Advance(1000);
  EXPECT_TRUE(Visible());

  // Leaving the client area while captured hides the panel and hands the
  // capture back.
  Mouse(WM_MOUSEMOVE, kOffPanel);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(panel_.captured());
  EXPECT_EQ(desktop_.input().GetCapture(), holder);
  EXPECT_EQ(desktop_.input_state().cursor_shape(), CursorShape::kArrow);
}

TEST_F(FloatingPanelTest, ClickOpensTheServiceForTheStoredController) {
  ShowNow(42);
  Mouse(WM_MOUSEMOVE, kOnPanel);
  ASSERT_TRUE(panel_.captured());
  Mouse(WM_LBUTTONDOWN, kOnPanel);
  EXPECT_TRUE(panel_.pressed());
  EXPECT_TRUE(addon_->execs.empty());
  Mouse(WM_LBUTTONUP, kOnPanel);
  EXPECT_EQ(addon_->execs, (std::vector<intptr_t>{42}));
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(panel_.pressed());
  EXPECT_FALSE(panel_.captured());
  EXPECT_FALSE(desktop_.input().GetCapture());
}

TEST_F(FloatingPanelTest, NoExecWithoutAWholeClickOnThePanel) {
  ShowNow(42);
  Mouse(WM_MOUSEMOVE, kOnPanel);
  // A release without a press.
  Mouse(WM_LBUTTONUP, kOnPanel);
  EXPECT_TRUE(addon_->execs.empty());
  // A press on the panel released off it (the capture brings the release).
  Mouse(WM_LBUTTONDOWN, kOnPanel);
  wm_.PostMouse(panel_.hwnd(), WM_LBUTTONUP, kOffPanel);
  Pump();
  EXPECT_TRUE(addon_->execs.empty());
  EXPECT_FALSE(panel_.pressed());
}

TEST_F(FloatingPanelTest, DestroyEndsTheWindowAndItsTimers) {
  const Hwnd h = panel_.hwnd();
  panel_.Show(7, kShowAt);
  panel_.Destroy();
  EXPECT_FALSE(wm_.IsWindow(h));
  EXPECT_EQ(panel_.Width(), 0);
  panel_.Show(7, kShowAt);  // nothing to show: no effect
  panel_.Hide();
  clock_.Advance(1000);
  EXPECT_TRUE(addon_->execs.empty());
}

}  // namespace
}  // namespace corvane
