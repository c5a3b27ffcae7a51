/*
 * Tests the posted-message queue and the get-message hooks of the fixture's window manager. Posted
 * messages wait until the loop is pumped and then reach the window in posting order, even when
 * they are posted from another thread. Hooks see posted messages and timer ticks before dispatch.
 * A hook can rewrite a message, and one turned into WM_NULL does not show up as dispatched. Hooks
 * run newest first, a hook can stop the chain, and a hook can unhook itself. Sent messages do not
 * pass through hooks. A queued message carries a time and cursor position.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/window_model/window_test_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

class MessageHookTest : public WindowTest {};

TEST_F(MessageHookTest, PostedMessagesArriveInOrder) {
  const Hwnd h = MakeTopLevel();
  // Each post is tagged with its index in wparam, so the order can be read back after the pump.
  for (WPARAM i = 0; i < 5; ++i) wm_.PostMessage(h, WM_USER + 1, i, 0);
  EXPECT_TRUE(Of(h, WM_USER + 1).empty());  // nothing before the pump
  loop_.RunPending();
  std::vector<WPARAM> order;
  for (const auto& l : Of(h, WM_USER + 1)) order.push_back(l.wparam);
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(MessageHookTest, WorkerThreadPostsArriveInOrderOnTheWindowThread) {
  const Hwnd dialog = MakeTopLevel();
  const std::thread::id window_thread = std::this_thread::get_id();
  std::vector<std::thread::id> handled_on;
  ignored_.insert(WM_CREATE);
  wm_.DestroyWindow(dialog);
  // The first window is destroyed and a new one made whose procedure records the thread each
  // message is handled on.
  const Hwnd h = MakeTopLevel({}, 0, 0, [&](const Message& m) {
    handled_on.push_back(std::this_thread::get_id());
    return std::optional<LRESULT>();
  });
  // Joining before RunPending puts all five messages in the queue before the pump, so the order
  // checked is the worker's posting order.
  std::thread worker([&] {
    // A request thread reporting: data started, progress, result.
    wm_.PostMessage(h, WM_USER + 5, 0, 0);
    for (int i = 1; i <= 3; ++i) wm_.PostMessage(h, WM_USER + 4, i * 100, 300);
    wm_.PostMessage(h, WM_USER + 3, 1, 0);
  });
  worker.join();
  loop_.RunPending();
  EXPECT_THAT(IdsOf(h), ElementsAre(WM_USER + 5, WM_USER + 4, WM_USER + 4,
                                    WM_USER + 4, WM_USER + 3));
  // Every call of the procedure ran on the test thread, none on the worker.
  for (auto id : handled_on) EXPECT_EQ(id, window_thread);
}

TEST_F(MessageHookTest, HookTurnsMessagesIntoNullMessages) {
  const Hwnd h = MakeTopLevel();
  std::vector<MessageId> seen;
  // Rewriting to WM_NULL keeps a message from being dispatched as itself: the Tab keydown and the
  // wheel are seen by the hook but missing from IdsOf, while 'A' and WM_USER + 100 arrive.
  wm_.SetGetMessageHook([&](Message& m) {
    seen.push_back(m.message);
    if (m.message == WM_MOUSEWHEEL ||
        (m.message == WM_KEYDOWN && m.wparam == VK_TAB)) {
      m.message = WM_NULL;
    }
    return HookChain::kCallNext;
  });
  wm_.PostMessage(h, WM_KEYDOWN, VK_TAB, 0);
  wm_.PostMessage(h, WM_KEYDOWN, 'A', 0);
  wm_.PostWheel(h, -120, {150, 150});
  wm_.PostMessage(h, WM_USER + 100, 0, 0);
  loop_.RunPending();
  EXPECT_THAT(
      seen, ElementsAre(WM_KEYDOWN, WM_KEYDOWN, WM_MOUSEWHEEL, WM_USER + 100));
  EXPECT_THAT(IdsOf(h), ElementsAre(WM_CREATE, WM_KEYDOWN, WM_USER + 100));
  EXPECT_EQ(Of(h, WM_KEYDOWN)[0].wparam, static_cast<WPARAM>('A'));
}

TEST_F(MessageHookTest, HookSeesTimerTicksButNotSentMessages) {
  const Hwnd h = MakeTopLevel();
  std::vector<MessageId> seen;
  wm_.SetGetMessageHook([&](Message& m) {
    seen.push_back(m.message);
    return HookChain::kCallNext;
  });
  // SendMessage dispatches at once without the hook, while the timer tick after 50 ms does pass
  // it, so seen holds only WM_TIMER.
  wm_.SendMessage(h, WM_USER + 7, 0, 0);
  wm_.SetTimer(h, 1, 50);
  clock_.Advance(50);
  EXPECT_THAT(seen, ElementsAre(WM_TIMER));
  EXPECT_EQ(Of(h, WM_USER + 7).size(), 1u);
}

TEST_F(MessageHookTest, NewestHookFirstAndStopEndsTheChain) {
  const Hwnd h = MakeTopLevel();
  std::vector<std::string> calls;
  wm_.SetGetMessageHook([&](Message&) {
    calls.push_back("old");
    return HookChain::kCallNext;
  });
  wm_.SetGetMessageHook([&](Message& m) {
    calls.push_back("new");
    return m.message == WM_LBUTTONDOWN ? HookChain::kStop
                                       : HookChain::kCallNext;
  });
  wm_.PostMessage(h, WM_MOUSEMOVE, 0, 0);
  wm_.PostMessage(h, WM_LBUTTONDOWN, 0, 0);
  loop_.RunPending();
  // The newer hook runs first. For the move it passes on to the old hook. For the click it stops,
  // so the old hook never sees the click, yet the click is still dispatched.
  EXPECT_THAT(calls, ElementsAre("new", "old", "new"));
  EXPECT_EQ(Of(h, WM_LBUTTONDOWN).size(), 1u);  // stop is not a null message
}

TEST_F(MessageHookTest, HookCanRewriteAndRedirectAMessage) {
  const Hwnd popup = MakeTopLevel({100, 100, 500, 400});
  // A drag area: a click in it becomes a caption click (posted) and the
  // original turns into a null message.
  wm_.SetGetMessageHook([&](Message& m) {
    // pt is in screen coordinates; the popup's top is at y 100, so y < 136 is its top 36 pixels.
    if (m.message == WM_LBUTTONDOWN && m.hwnd == popup && m.pt.y < 136) {
      wm_.PostMessage(popup, WM_NCLBUTTONDOWN, HTCAPTION,
                      MakeLparam(m.pt.x, m.pt.y));
      m.message = WM_NULL;
      return HookChain::kStop;
    }
    return HookChain::kCallNext;
  });
  wm_.PostMouse(popup, WM_LBUTTONDOWN, {200, 120}, MK_LBUTTON);
  wm_.PostMouse(popup, WM_LBUTTONDOWN, {200, 300}, MK_LBUTTON);
  loop_.RunPending();
  EXPECT_THAT(IdsOf(popup),
              ElementsAre(WM_CREATE, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN));
  // The window gets client coordinates in lparam: {200, 300} minus the origin {100, 100} gives
  // (100, 200), while the caption message keeps the screen point (200, 120).
  EXPECT_EQ(Of(popup, WM_LBUTTONDOWN)[0].lparam, MakeLparam(100, 200));
  EXPECT_EQ(Of(popup, WM_NCLBUTTONDOWN)[0].lparam, MakeLparam(200, 120));
}

TEST_F(MessageHookTest, UnhookInsideAHookAndUnhookTwice) {
  const Hwnd h = MakeTopLevel();
  int calls = 0;
  HookId id = 0;
  // id is captured by reference so the hook can remove itself on its first call; the second
  // message passes with no hook left, and a second unhook reports false.
  id = wm_.SetGetMessageHook([&](Message&) {
    ++calls;
    EXPECT_TRUE(wm_.UnhookGetMessageHook(id));
    return HookChain::kCallNext;
  });
  wm_.PostMessage(h, WM_USER, 0, 0);
  wm_.PostMessage(h, WM_USER, 0, 0);
  loop_.RunPending();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Of(h, WM_USER).size(), 2u);
  EXPECT_FALSE(wm_.UnhookGetMessageHook(id));
  EXPECT_EQ(wm_.HookCount(), 0u);
}

TEST_F(MessageHookTest, MessageCarriesPostTimeAndCursor) {
  const Hwnd h = MakeTopLevel();
  desktop_.input_state().SetCursorPos({33, 44});
  // Cursor and clock are set before the post; the hook copies the message when the loop runs it
  // during the later Advance, yet the time read is 1234.
  clock_.Advance(1234);
  Message seen;
  wm_.SetGetMessageHook([&](Message& m) {
    seen = m;
    return HookChain::kCallNext;
  });
  wm_.PostMessage(h, WM_USER, 0, 0);
  clock_.Advance(10);
  EXPECT_EQ(seen.time, 1234);
  EXPECT_EQ(seen.pt, (Point{33, 44}));
}

}  // namespace
}  // namespace corvane
