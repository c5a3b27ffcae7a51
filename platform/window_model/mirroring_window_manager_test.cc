/*
 * Tests MirroringWindowManager over a MemoryWindowManager on a virtual loop, using a
 * RecordingMirror that keeps every state, picture, activation and destruction it receives. The
 * tests check that an attached mirror gets a state on Attach and after each visible change, but
 * not for unchanged states or for other windows. They also check that destruction ends the mirror,
 * and that pictures and colour keys reach it. Visible pictured windows without a mirror must keep
 * asking the picture mirror factory until one is attached.
 */
#include "platform/window_model/mirroring_window_manager.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/api/window/window_styles.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/window_model/memory_window_manager.h"

namespace corvane {
namespace {

// Keeps calls in order, so tests read the latest state with states.back().
class RecordingMirror : public WindowMirror {
 public:
  void Apply(const MirroredState& state) override { states.push_back(state); }
  void Activate() override { ++activations; }
  void Destroyed() override { destroyed = true; }
  void ShowPicture(const WindowPicture& picture) override {
    pictures.push_back(picture);
  }

  std::vector<MirroredState> states;
  std::vector<WindowPicture> pictures;
  int activations = 0;
  bool destroyed = false;
};

class MirroringWindowManagerTest : public ::testing::Test {
 protected:
  // Created through the mirroring manager, which forwards to model_; without WS_VISIBLE the window
  // starts hidden.
  Hwnd MakeWindow(Rect rect) {
    WindowParams params;
    params.class_name = u"Test";
    params.title = u"Caption";
    params.style = WS_POPUP | WS_CAPTION;
    params.rect = rect;
    return windows_.CreateWindow(std::move(params));
  }

  // Members are built top to bottom, so each constructor argument already exists and outlives the
  // member using it.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowManager model_{loop_};
  MirroringWindowManager windows_{model_};
  RecordingMirror mirror_;
};

TEST_F(MirroringWindowManagerTest, AttachedWindowFollowsEveryVisibleChange) {
  Hwnd h = MakeWindow({0, 0, 282, 240});
  // Attach applies one state at once: the creation rectangle, hidden, with the creation title.
  ASSERT_TRUE(windows_.Attach(h, &mirror_));
  ASSERT_EQ(mirror_.states.size(), 1u);
  EXPECT_EQ(mirror_.states[0].rect, (Rect{0, 0, 282, 240}));
  EXPECT_FALSE(mirror_.states[0].visible);
  EXPECT_EQ(mirror_.states[0].title, u"Caption");

  // Transparent, then placed topmost in a corner and shown.
  windows_.SetExStyle(h, windows_.GetExStyle(h) | WS_EX_LAYERED);
  windows_.SetLayeredAttributes(h, 0, 0, LWA_ALPHA);
  EXPECT_EQ(mirror_.states.back().alpha, std::optional<uint8_t>(0));
  // SWP_NOSIZE keeps the 282 by 240 size, so moving to (1633, 835) yields a rectangle ending at
  // (1915, 1075).
  windows_.SetWindowPos(h, ZOrder::kTopmost, {1633, 835, 1915, 1075},
                        SWP_NOSIZE);
  EXPECT_TRUE(mirror_.states.back().topmost);
  EXPECT_EQ(mirror_.states.back().rect, (Rect{1633, 835, 1915, 1075}));
  // With SWP_NOMOVE | SWP_NOSIZE the empty rectangle is not used; only the show flag changes the
  // state.
  windows_.SetWindowPos(h, ZOrder::kTopmost, {},
                        SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(mirror_.states.back().visible);

  // Fading in, then opaque once the layered style is gone.
  windows_.SetLayeredAttributes(h, 0, 120, LWA_ALPHA);
  EXPECT_EQ(mirror_.states.back().alpha, std::optional<uint8_t>(120));
  windows_.SetExStyle(h, windows_.GetExStyle(h) & ~WS_EX_LAYERED);
  // Once the style is gone alpha reads nullopt, whatever attributes were set before.
  EXPECT_EQ(mirror_.states.back().alpha, std::nullopt);

  windows_.SetWindowText(h, u"Other");
  EXPECT_EQ(mirror_.states.back().title, u"Other");
  windows_.ShowWindow(h, ShowCommand::kHide);
  EXPECT_FALSE(mirror_.states.back().visible);
}

TEST_F(MirroringWindowManagerTest, UnchangedStateIsNotAppliedAgain) {
  Hwnd h = MakeWindow({10, 10, 110, 110});
  windows_.Attach(h, &mirror_);
  // Both calls leave a state equal to the one shown, so neither reaches Apply and only the Attach
  // state is recorded.
  windows_.SetWindowPos(h, ZOrder::kNoChange, {10, 10, 110, 110},
                        SWP_NOZORDER | SWP_NOACTIVATE);
  windows_.MoveWindow(h, {10, 10, 110, 110}, true);
  EXPECT_EQ(mirror_.states.size(), 1u);
}

TEST_F(MirroringWindowManagerTest, OtherWindowsAreNotMirrored) {
  Hwnd mirrored = MakeWindow({0, 0, 100, 100});
  Hwnd other = MakeWindow({0, 0, 100, 100});
  windows_.Attach(mirrored, &mirror_);
  windows_.ShowWindow(other, ShowCommand::kShow);
  windows_.MoveWindow(other, {5, 5, 50, 50}, true);
  EXPECT_EQ(mirror_.states.size(), 1u);
  // Activate goes only to the mirror of the window brought to the foreground.
  EXPECT_TRUE(windows_.SetForegroundWindow(other));
  EXPECT_EQ(mirror_.activations, 0);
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
  // After destruction h is no longer a window: showing it applies nothing and Attach refuses it.
  MakeWindow({0, 0, 10, 10});
  windows_.ShowWindow(h, ShowCommand::kShow);
  EXPECT_EQ(mirror_.states.size(), count);
  EXPECT_FALSE(windows_.Attach(h, &mirror_));
}

TEST_F(MirroringWindowManagerTest, PictureAndColourKeyReachTheMirror) {
  const WindowPicture picture{"iVBORw0KGgo=", {100, 40}};
  Hwnd h = MakeWindow({0, 0, 100, 40});
  // Set before the mirror comes: given at Attach.
  ASSERT_TRUE(windows_.SetWindowPicture(h, picture));
  ASSERT_TRUE(windows_.Attach(h, &mirror_));
  ASSERT_EQ(mirror_.pictures.size(), 1u);
  EXPECT_EQ(mirror_.pictures[0], picture);
  EXPECT_EQ(mirror_.states.back().color_key, std::nullopt);

  windows_.SetExStyle(h, windows_.GetExStyle(h) | WS_EX_LAYERED);
  // With only LWA_COLORKEY, color_key is reported and alpha stays nullopt.
  windows_.SetLayeredAttributes(h, Rgb(255, 0, 0), 0, LWA_COLORKEY);
  EXPECT_EQ(mirror_.states.back().color_key,
            std::optional<ColorRef>(Rgb(255, 0, 0)));
  // A colour key alone is no opacity.
  EXPECT_EQ(mirror_.states.back().alpha, std::nullopt);

  // Taken away: the mirror gets the empty picture.
  ASSERT_TRUE(windows_.SetWindowPicture(h, WindowPicture{}));
  ASSERT_EQ(mirror_.pictures.size(), 2u);
  EXPECT_TRUE(mirror_.pictures[1].empty());
  // The model itself holds no picture after the empty one is set.
  EXPECT_EQ(model_.GetWindowPicture(h), std::nullopt);
  // The inner manager refuses a handle that is not a window, and the false is passed on.
  EXPECT_FALSE(windows_.SetWindowPicture(Hwnd{987654321}, picture));
}

// A visible picture window without a mirror asks the factory, which
// attaches one; windows without a picture, hidden ones and mirrored ones
// do not.
TEST_F(MirroringWindowManagerTest, VisiblePictureWindowsAskForAMirror) {
  std::vector<Hwnd> asked;
  RecordingMirror made;
  bool attach = false;
  // Records every request and attaches only while attach is true, so the test can watch repeated
  // asks from a factory that makes nothing.
  windows_.set_picture_mirror_factory([&](Hwnd h) {
    asked.push_back(h);
    if (attach) windows_.Attach(h, &made);
  });
  const WindowPicture picture{"iVBORw0KGgo=", {30, 20}};
  Hwnd plain = MakeWindow({0, 0, 30, 20});
  Hwnd pictured = MakeWindow({0, 0, 30, 20});
  ASSERT_TRUE(windows_.SetWindowPicture(pictured, picture));
  windows_.ShowWindow(plain, ShowCommand::kShowNoActivate);
  // plain has no picture and pictured is still hidden, so no sync finds a candidate.
  EXPECT_TRUE(asked.empty());  // hidden, or without a picture

  // A factory that cannot make one is asked again at the next change.
  windows_.ShowWindow(pictured, ShowCommand::kShowNoActivate);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], pictured);
  // Each sync that finds pictured visible and unmirrored asks again, even after a mere move.
  windows_.MoveWindow(pictured, {5, 5, 35, 25}, false);
  EXPECT_EQ(asked.size(), 2u);

  attach = true;
  windows_.MoveWindow(pictured, {6, 6, 36, 26}, false);
  // Attach inside the factory runs its own sync, and the factory is asked only once in this call.
  ASSERT_EQ(asked.size(), 3u);
  // Attached inside the factory: it got the picture and the state.
  ASSERT_EQ(made.pictures.size(), 1u);
  EXPECT_EQ(made.pictures[0], picture);
  ASSERT_FALSE(made.states.empty());
  EXPECT_EQ(made.states.back().rect, (Rect{6, 6, 36, 26}));
  EXPECT_TRUE(made.states.back().visible);
  windows_.MoveWindow(pictured, {7, 7, 37, 27}, false);
  windows_.ShowWindow(pictured, ShowCommand::kHide);
  // With a mirror attached, neither the move nor the hide asks the factory.
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(made.states.back().visible);

  // Detached (its mirror went away): asked again once shown.
  windows_.Detach(pictured);
  attach = false;
  windows_.ShowWindow(pictured, ShowCommand::kShowNoActivate);
  EXPECT_EQ(asked.size(), 4u);
  // Gone: never asked again.
  windows_.DestroyWindow(pictured);
  windows_.ShowWindow(plain, ShowCommand::kHide);
  EXPECT_EQ(asked.size(), 4u);
}

}  // namespace
}  // namespace corvane
