/*
 * Tests VirtualClock and VirtualMessageLoop together. It covers deadline order and ties, ready
 * work before due work, tasks posted by tasks and by another thread, cancellation, two loops on
 * one clock, RunUntil with its jumps and limit, a nested RunUntil inside Advance, and calendar
 * time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"

namespace corvane {
namespace {

class VirtualLoopTest : public ::testing::Test {
 protected:
  // Records (name, time) when a task runs.
  MessageLoop::Task Mark(std::string name) {
    // Each record holds the virtual time at which the task actually ran.
    return [this, name] { runs_.emplace_back(name, clock_.NowMs()); };
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  std::vector<std::pair<std::string, int64_t>> runs_;
};

using Runs = std::vector<std::pair<std::string, int64_t>>;

TEST_F(VirtualLoopTest, AdvanceRunsDelayedTasksAtTheirDeadlinesInOrder) {
  loop_.PostDelayedTask(300, Mark("c"));
  loop_.PostDelayedTask(100, Mark("a"));
  loop_.PostDelayedTask(200, Mark("b1"));
  loop_.PostDelayedTask(200, Mark("b2"));  // same deadline: posting order
  loop_.PostDelayedTask(1000, Mark("late"));
  // Advancing to 250 runs the three tasks due by then, each at its own deadline, and leaves c and
  // late pending.
  clock_.Advance(250);
  EXPECT_EQ(runs_, (Runs{{"a", 100}, {"b1", 200}, {"b2", 200}}));
  EXPECT_EQ(clock_.NowMs(), 250);
  clock_.Advance(50);
  EXPECT_EQ(runs_.back(), (std::pair<std::string, int64_t>{"c", 300}));
  EXPECT_EQ(loop_.NextDeadline(), 1000);
}

TEST_F(VirtualLoopTest, ReadyTasksRunBeforeDueDelayedTasks) {
  // A zero delay still runs after the ready tasks, even though those were posted later.
  loop_.PostDelayedTask(0, Mark("delayed"));
  loop_.PostTask(Mark("ready1"));
  loop_.PostTask(Mark("ready2"));
  EXPECT_TRUE(loop_.RunPending());
  EXPECT_EQ(runs_, (Runs{{"ready1", 0}, {"ready2", 0}, {"delayed", 0}}));
  EXPECT_FALSE(loop_.RunPending());
}

TEST_F(VirtualLoopTest, TasksPostedByTasksRunInTheSamePump) {
  loop_.PostTask([&] {
    runs_.emplace_back("outer", clock_.NowMs());
    loop_.PostTask(Mark("inner"));
    loop_.PostDelayedTask(10, Mark("inner-delayed"));
  });
  loop_.RunPending();
  // inner runs within the same RunPending call, while inner-delayed waits until time reaches 10.
  EXPECT_EQ(runs_, (Runs{{"outer", 0}, {"inner", 0}}));
  clock_.Advance(10);
  EXPECT_EQ(runs_.back().first, "inner-delayed");
}

TEST_F(VirtualLoopTest, CancelledTaskNeverRuns) {
  const auto id = loop_.PostDelayedTask(100, Mark("x"));
  EXPECT_TRUE(loop_.CancelDelayedTask(id));
  // Cancelling twice, cancelling an unknown id and cancelling a task that already ran all return
  // false.
  EXPECT_FALSE(loop_.CancelDelayedTask(id));
  EXPECT_FALSE(loop_.CancelDelayedTask(12345));
  clock_.Advance(1000);
  EXPECT_TRUE(runs_.empty());
  const auto ran = loop_.PostDelayedTask(1, Mark("y"));
  clock_.Advance(1);
  EXPECT_FALSE(loop_.CancelDelayedTask(ran));
}

TEST_F(VirtualLoopTest, WorkerThreadPostsKeepTheirOrder) {
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) loop_.PostTask(Mark(std::to_string(i)));
  });
  worker.join();
  loop_.RunPending();
  ASSERT_EQ(runs_.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(runs_[i].first, std::to_string(i));
}

TEST_F(VirtualLoopTest, TwoLoopsOnOneClockInterleaveByDeadline) {
  VirtualMessageLoop other(clock_);
  loop_.PostDelayedTask(20, Mark("mine-20"));
  other.PostDelayedTask(10, Mark("other-10"));
  // Both tasks due at 20 run in posting order across the two loops, so mine-20 comes before
  // other-20.
  other.PostDelayedTask(20, Mark("other-20"));  // posted after mine-20
  loop_.PostDelayedTask(30, Mark("mine-30"));
  clock_.Advance(100);
  EXPECT_EQ(runs_, (Runs{{"other-10", 10},
                         {"mine-20", 20},
                         {"other-20", 20},
                         {"mine-30", 30}}));
}

TEST_F(VirtualLoopTest, RunUntilMovesTimeToTheNextDeadline) {
  bool done = false;
  loop_.PostDelayedTask(20000, [&] { done = true; });  // a 20-second wait
  EXPECT_TRUE(loop_.RunUntil([&] { return done; }));
  // RunUntil jumped straight to the deadline instead of waiting 20 seconds.
  EXPECT_EQ(clock_.NowMs(), 20000);
}

TEST_F(VirtualLoopTest, RunUntilGivesUpWhenNothingCanHappen) {
  // With nothing posted, RunUntil returns false and leaves time unchanged.
  EXPECT_FALSE(loop_.RunUntil([] { return false; }));
  EXPECT_EQ(clock_.NowMs(), 0);
}

TEST_F(VirtualLoopTest, RunUntilStopsAtItsLimitWithEndlessTimers) {
  // tick reposts itself every second, so only the 60000 ms limit ends RunUntil, and time stops
  // between 59000 and 60000.
  std::function<void()> tick = [&] { loop_.PostDelayedTask(1000, tick); };
  loop_.PostDelayedTask(1000, tick);
  loop_.set_run_until_limit_ms(60000);
  EXPECT_FALSE(loop_.RunUntil([] { return false; }));
  EXPECT_LE(clock_.NowMs(), 60000);
  EXPECT_GE(clock_.NowMs(), 59000);
}

TEST_F(VirtualLoopTest, NestedRunUntilInsideAdvanceKeepsTimeMonotonic) {
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    loop_.PostDelayedTask(100, tick);
  };
  loop_.PostDelayedTask(100, tick);
  int64_t modal_end = -1;
  loop_.PostDelayedTask(150, [&] {
    // A modal loop that lasts until 1000: the periodic timer keeps going.
    bool closed = false;
    loop_.PostDelayedTask(850, [&] { closed = true; });
    EXPECT_TRUE(loop_.RunUntil([&] { return closed; }));
    modal_end = clock_.NowMs();
  });
  // Advance(200) sets its target to 200, but the modal task at 150 moves time to 1000. The ticks
  // from 100 through 1000 run, ten in all.
  clock_.Advance(200);
  EXPECT_EQ(modal_end, 1000);
  EXPECT_EQ(ticks, 10);  // 100 .. 1000, all inside or before the modal loop
  EXPECT_EQ(clock_.NowMs(), 1000);  // never moved back to 200
}

TEST_F(VirtualLoopTest, CalendarTimeFollowsTheTicks) {
  VirtualClock clock(5000, 1000);
  EXPECT_EQ(clock.UnixSeconds(), 1000);
  // 7999 ms minus the 5000 ms start leaves 2999 ms, which counts as 2 whole seconds.
  clock.Advance(2999);
  EXPECT_EQ(clock.UnixSeconds(), 1002);
  clock.Advance(3600 * 1000);
  EXPECT_EQ(clock.UnixSeconds(), 1002 + 3600);
}

}  // namespace
}  // namespace corvane
