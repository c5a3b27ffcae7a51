/*
 * Tests the in-memory window manager's timers on the virtual clock. SetTimer schedules repeating
 * WM_TIMER messages per window and id. Advancing the clock delivers every tick that falls due on
 * the way, each stamped with its due time. Ticks reads those (id, time) pairs back from the
 * fixture's log in delivery order.
 */
#include <gtest/gtest.h>

#include "platform/window_model/window_test_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class WindowTimerTest : public WindowTest {
 protected:
  // (timer id, tick time) of every WM_TIMER, in delivery order.
  std::vector<std::pair<uintptr_t, int64_t>> Ticks() const {
    std::vector<std::pair<uintptr_t, int64_t>> out;
    for (const auto& l : log_) {
      if (l.message == WM_TIMER) out.emplace_back(l.wparam, l.time);
    }
    return out;
  }
};

TEST_F(WindowTimerTest, TimersFireInDueOrderAndRepeat) {
  const Hwnd h = MakeTopLevel();
  wm_.SetTimer(h, 5004, 16);
  wm_.SetTimer(h, 1000, 50);
  wm_.SetTimer(h, 3, 30);
  clock_.Advance(100);
  // Each timer ticks at every multiple of its own period from when it was set. No two deadlines up
  // to 100 coincide, so the list is ordered purely by time.
  EXPECT_THAT(Ticks(), ElementsAre(std::pair<uintptr_t, int64_t>{5004, 16},
                                   std::pair<uintptr_t, int64_t>{3, 30},
                                   std::pair<uintptr_t, int64_t>{5004, 32},
                                   std::pair<uintptr_t, int64_t>{5004, 48},
                                   std::pair<uintptr_t, int64_t>{1000, 50},
                                   std::pair<uintptr_t, int64_t>{3, 60},
                                   std::pair<uintptr_t, int64_t>{5004, 64},
                                   std::pair<uintptr_t, int64_t>{5004, 80},
                                   std::pair<uintptr_t, int64_t>{3, 90},
                                   std::pair<uintptr_t, int64_t>{5004, 96},
                                   std::pair<uintptr_t, int64_t>{1000, 100}));
}

TEST_F(WindowTimerTest, SameDeadlineTicksInTheOrderTheTimersWereSet) {
  const Hwnd a = MakeTopLevel();
  const Hwnd b = MakeTopLevel();
  wm_.SetTimer(b, 2, 100);
  wm_.SetTimer(a, 1, 100);
  clock_.Advance(100);
  // Both timers fall due at 100; b's was set first, so b's tick is logged first, right after the
  // two creation messages.
  ASSERT_EQ(log_.size() - 2, 2u);  // after the two WM_CREATEs
  EXPECT_EQ(Of(b, WM_TIMER)[0].time, 100);
  EXPECT_EQ(log_[2].hwnd, b);
  EXPECT_EQ(log_[3].hwnd, a);
}

TEST_F(WindowTimerTest, SetAgainRestartsWithTheNewPeriod) {
  const Hwnd h = MakeTopLevel();
  wm_.SetTimer(h, 5001, 3000);
  clock_.Advance(2000);
  wm_.SetTimer(h, 5001, 500);  // restarts from now (2000)
  clock_.Advance(1200);
  std::vector<int64_t> times;
  for (const auto& t : Ticks()) times.push_back(t.second);
  // The old 3000 ms deadline is dropped: ticks come at 2500 and 3000 by the new period, and the
  // stored period is now 500.
  EXPECT_THAT(times, ElementsAre(2500, 3000));
  EXPECT_EQ(wm_.Timers(h).at(5001), 500);
}

TEST_F(WindowTimerTest, KillStopsATimerAlsoFromItsOwnTick) {
  int ticks = 0;
  Hwnd h;
  h = MakeTopLevel({}, 0, 0, [&](const Message& m) {
    // The third tick comes at 150; killing the timer inside that tick stops every later one up to
    // 1000.
    if (m.message == WM_TIMER && ++ticks == 3) {
      EXPECT_TRUE(wm_.KillTimer(h, 101));
    }
    return std::optional<LRESULT>();
  });
  wm_.SetTimer(h, 101, 50);  // the keystroke window: three ticks
  clock_.Advance(1000);
  EXPECT_EQ(ticks, 3);
  // A second kill fails because the timer no longer exists.
  EXPECT_FALSE(wm_.KillTimer(h, 101));
  EXPECT_TRUE(wm_.Timers(h).empty());
}

TEST_F(WindowTimerTest, ResetFromItsOwnTickTakesTheNewPeriod) {
  Hwnd h;
  h = MakeTopLevel({}, 0, 0, [&](const Message& m) {
    // Resetting during the 100 ms tick restarts the timer from 100 with a 300 ms period, giving
    // ticks at 400, 700 and 1000.
    if (m.message == WM_TIMER && m.time == 100) wm_.SetTimer(h, 1, 300);
    return std::optional<LRESULT>();
  });
  wm_.SetTimer(h, 1, 100);
  clock_.Advance(1000);
  std::vector<int64_t> times;
  for (const auto& t : Ticks()) times.push_back(t.second);
  EXPECT_THAT(times, ElementsAre(100, 400, 700, 1000));
}

TEST_F(WindowTimerTest, TinyPeriodsAreRaisedToTheMinimum) {
  static const struct {
    int64_t period;
    int64_t first_tick;
  } kCases[] = {{0, 10}, {-5, 10}, {1, 10}, {10, 10}, {11, 11}};
  for (const auto& c : kCases) {
    log_.clear();
    const Hwnd h = MakeTopLevel();
    const int64_t start = clock_.NowMs();
    wm_.SetTimer(h, 1, c.period);
    clock_.Advance(c.first_tick);
    ASSERT_EQ(Ticks().size(), 1u) << c.period;
    EXPECT_EQ(Ticks()[0].second - start, c.first_tick);
    // Destroying each window stops its timer from ticking into the next case, whose log starts
    // empty.
    wm_.DestroyWindow(h);
  }
}

TEST_F(WindowTimerTest, TimerOfAMissingWindowFails) {
  // No window has this handle, and a window without timer 1 has nothing to kill.
  EXPECT_FALSE(wm_.SetTimer(Hwnd{12345}, 1, 100));
  const Hwnd h = MakeTopLevel();
  EXPECT_FALSE(wm_.KillTimer(h, 1));
}

TEST_F(WindowTimerTest, OneHourLimitTakesNoRealTime) {
  const Hwnd h = MakeTopLevel();
  wm_.SetTimer(h, 1001, 20000);
  wm_.SetTimer(h, 1006, 3600000);
  clock_.Advance(3600000);
  // 3600000 / 20000 = 180 ticks of 1001, all within one virtual hour.
  EXPECT_EQ(Of(h, WM_TIMER).size(), 181u);  // 180 of 1001, one of 1006
  int limit_ticks = 0;
  for (const auto& t : Ticks()) {
    if (t.first == 1006) {
      ++limit_ticks;
      EXPECT_EQ(t.second, 3600000);
    }
  }
  EXPECT_EQ(limit_ticks, 1);
}

TEST_F(WindowTimerTest, PostedMessagesGoBeforeDueTimers) {
  const Hwnd h = MakeTopLevel();
  wm_.SetTimer(h, 1, 10);
  clock_.Advance(5);
  loop_.PostDelayedTask(5, [&] { wm_.PostMessage(h, WM_USER + 1, 0, 0); });
  clock_.Advance(5);
  // At 10 both the timer and the task are due; the task was scheduled
  // later, so the timer ticks first, then the posted message.
  EXPECT_THAT(IdsOf(h), ElementsAre(WM_CREATE, WM_TIMER, WM_USER + 1));
  log_.clear();
  wm_.PostMessage(h, WM_USER + 2, 0, 0);
  // The clock stands at 10 here, so the message posted now is delivered before the timer's next
  // tick at 20.
  clock_.Advance(10);
  EXPECT_THAT(IdsOf(h), ElementsAre(WM_USER + 2, WM_TIMER));
}

}  // namespace
}  // namespace corvane
