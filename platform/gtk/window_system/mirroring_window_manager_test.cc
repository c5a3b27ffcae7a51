/*
 * Tests that MirroringWindowManager forwards a window's visible state to an attached WindowMirror.
 * It uses a recording mirror over a MemoryWindowManager driven by a virtual loop and clock. Each
 * test creates windows through the mirroring manager, attaches the mirror, then changes the window
 * through the manager. It checks the recorded MirroredState snapshots, the activation count and
 * the destruction flag.
 */
#include "platform/gtk/window_system/mirroring_window_manager.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/api/window/window_styles.h"
#include "platform/memory/window/memory_window_manager.h"
#include "platform/memory/window/virtual_clock.h"
#include "platform/memory/window/virtual_message_loop.h"

namespace corvane {
namespace {

// Keeps every applied state in order, so tests can check both the latest state and how many were
// applied.
class RecordingMirror : public WindowMirror {
 public:
  void Apply(const MirroredState& state) override { states.push_back(state); }
  void Activate() override { ++activations; }
  void Destroyed() override { destroyed = true; }

  std::vector<MirroredState> states;
  int activations = 0;
  bool destroyed = false;
};

class MirroringWindowManagerTest : public ::testing::Test {
 protected:
  // WS_VISIBLE is not in the style, so the window starts hidden, which the first applied state
  // shows.
  Hwnd MakeWindow(Rect rect) {
    WindowParams params;
    params.class_name = u"Test";
    params.title = u"Caption";
    params.style = WS_POPUP | WS_CAPTION;
    params.rect = rect;
    return windows_.CreateWindow(std::move(params));
  }

  // Declaration order matters: each member is built from the one before it.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowManager model_{loop_};
  MirroringWindowManager windows_{model_};
  RecordingMirror mirror_;
};

TEST_F(MirroringWindowManagerTest, AttachedWindowFollowsEveryVisibleChange) {
  Hwnd h = MakeWindow({0, 0, 282, 240});
  ASSERT_TRUE(windows_.Attach(h, &mirror_));
  // Attaching applies the current state once at once, before any change.
  ASSERT_EQ(mirror_.states.size(), 1u);
  EXPECT_EQ(mirror_.states[0].rect, (Rect{0, 0, 282, 240}));
  EXPECT_FALSE(mirror_.states[0].visible);
  EXPECT_EQ(mirror_.states[0].title, u"Caption");

  // Transparent, then placed topmost in a corner and shown.
  windows_.SetExStyle(h, windows_.GetExStyle(h) | WS_EX_LAYERED);
  // With the layered style set, an alpha of 0 is forwarded as a value rather than nullopt.
  windows_.SetLayeredAttributes(h, 0, 0, LWA_ALPHA);
  EXPECT_EQ(mirror_.states.back().alpha, std::optional<uint8_t>(0));
  // With SWP_NOSIZE only the origin counts; the rectangle keeps the 282 × 240 size anyway (1633 +
  // 282 = 1915, 835 + 240 = 1075).
  windows_.SetWindowPos(h, ZOrder::kTopmost, {1633, 835, 1915, 1075},
                        SWP_NOSIZE);
  EXPECT_TRUE(mirror_.states.back().topmost);
  EXPECT_EQ(mirror_.states.back().rect, (Rect{1633, 835, 1915, 1075}));
  // The empty rectangle is ignored because both moving and sizing are suppressed; only showing
  // takes effect.
  windows_.SetWindowPos(h, ZOrder::kTopmost, {},
                        SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(mirror_.states.back().visible);

  // Fading in, then opaque once the layered style is gone.
  windows_.SetLayeredAttributes(h, 0, 120, LWA_ALPHA);
  EXPECT_EQ(mirror_.states.back().alpha, std::optional<uint8_t>(120));
  // Dropping the layered style turns alpha back to nullopt, which is opaque.
  windows_.SetExStyle(h, windows_.GetExStyle(h) & ~WS_EX_LAYERED);
  EXPECT_EQ(mirror_.states.back().alpha, std::nullopt);

  windows_.SetWindowText(h, u"Other");
  EXPECT_EQ(mirror_.states.back().title, u"Other");
  windows_.ShowWindow(h, ShowCommand::kHide);
  EXPECT_FALSE(mirror_.states.back().visible);
}

TEST_F(MirroringWindowManagerTest, UnchangedStateIsNotAppliedAgain) {
  Hwnd h = MakeWindow({10, 10, 110, 110});
  windows_.Attach(h, &mirror_);
  // Neither call changes the rectangle, z-order or visibility, so the count stays at the single
  // state from Attach.
  windows_.SetWindowPos(h, ZOrder::kNoChange, {10, 10, 110, 110},
                        SWP_NOZORDER | SWP_NOACTIVATE);
  windows_.MoveWindow(h, {10, 10, 110, 110}, true);
  EXPECT_EQ(mirror_.states.size(), 1u);
}

TEST_F(MirroringWindowManagerTest, OtherWindowsAreNotMirrored) {
  Hwnd mirrored = MakeWindow({0, 0, 100, 100});
  Hwnd other = MakeWindow({0, 0, 100, 100});
  windows_.Attach(mirrored, &mirror_);
  // Changes to the unattached window reach no mirror.
  windows_.ShowWindow(other, ShowCommand::kShow);
  windows_.MoveWindow(other, {5, 5, 50, 50}, true);
  EXPECT_EQ(mirror_.states.size(), 1u);
  // Making the other window foreground gives the mirror no activation.
  EXPECT_TRUE(windows_.SetForegroundWindow(other));
  EXPECT_EQ(mirror_.activations, 0);
  // The mirrored window is shown first, then its activation is counted once.
  windows_.ShowWindow(mirrored, ShowCommand::kShow);
  EXPECT_TRUE(windows_.SetForegroundWindow(mirrored));
  EXPECT_EQ(mirror_.activations, 1);
}

TEST_F(MirroringWindowManagerTest, DestructionEndsTheMirror) {
  Hwnd h = MakeWindow({0, 0, 100, 100});
  windows_.Attach(h, &mirror_);
  EXPECT_TRUE(windows_.DestroyWindow(h));
  EXPECT_TRUE(mirror_.destroyed);
  // Nothing is applied to a mirror after its window is gone.
  size_t count = mirror_.states.size();
  // Neither a new window nor a call on the destroyed handle reaches the old mirror.
  MakeWindow({0, 0, 10, 10});
  windows_.ShowWindow(h, ShowCommand::kShow);
  EXPECT_EQ(mirror_.states.size(), count);
  // A destroyed handle cannot take a mirror again.
  EXPECT_FALSE(windows_.Attach(h, &mirror_));
}

}  // namespace
}  // namespace corvane
