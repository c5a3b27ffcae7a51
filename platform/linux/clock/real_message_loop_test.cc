/*
 * Tests RealClock arithmetic against a steady source that moves only when told, and tests
 * RealMessageLoop with real threads. Cross-thread tests use the before-wait hook and a latch, so
 * the worker acts only once the loop holds its lock and is about to sleep. Loop tests use large
 * time scales to keep the delays short in real time.
 */
#include "platform/linux/clock/real_message_loop.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "platform/linux/clock/real_clock.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// A monotonic source that moves only when the test says so.
struct ManualSteady {
  RealClock::TimePoint now{};
  // The lambda captures this, so the ManualSteady must outlive any clock that uses it.
  RealClock::SteadySource Source() {
    return [this] { return now; };
  }
};

TEST(RealClockTest, ScaleDividesPeriods) {
  static const struct {
    double scale;
    std::chrono::milliseconds real_elapsed;
    int64_t expected_ticks;
  } kCases[] = {
      {1.0, 1500ms, 1500},
      {10.0, 2000ms, 20000},  // a 20-second wait takes 2 real seconds
      {0.5, 1000ms, 500},
      {0.0, 700ms, 700},  // invalid scale counts as 1
      {-3.0, 700ms, 700},
  };
  for (const auto& c : kCases) {
    ManualSteady steady;
    RealClock clock(c.scale, steady.Source());
    // The origin was read from the same source at construction, so the first reading is exactly 0.
    EXPECT_EQ(clock.NowMs(), 0);
    steady.now += c.real_elapsed;
    EXPECT_EQ(clock.NowMs(), c.expected_ticks) << "scale " << c.scale;
  }
}

TEST(RealClockTest, RealTimeAtIsWhenTheTickIsReached) {
  ManualSteady steady;
  RealClock clock(4.0, steady.Source());
  // With scale 4, tick 30001 maps to 7501 real ms after the origin; one millisecond earlier gives
  // only 30000.
  const RealClock::TimePoint at = clock.RealTimeAt(30001);
  steady.now = at - 1ms;
  EXPECT_LT(clock.NowMs(), 30001);
  steady.now = at;
  EXPECT_GE(clock.NowMs(), 30001);
}

TEST(RealClockTest, CalendarTimeIsNotScaled) {
  RealClock fast(1000.0);
  RealClock normal(1.0);
  // A tolerance of one second allows for the two reads falling on either side of a second
  // boundary.
  EXPECT_LE(std::abs(fast.UnixSeconds() - normal.UnixSeconds()), 1);
}

TEST(RealMessageLoopTest, WorkerPostWakesSleepingLoop) {
  RealClock clock;
  RealMessageLoop loop(clock);
  std::latch asleep(1);
  // Touched only inside the hook, on the loop thread. Counting the latch down past zero would be
  // undefined behaviour, so only the first sleep counts.
  bool first_wait = true;
  loop.SetBeforeWaitForTesting([&] {
    if (first_wait) {
      first_wait = false;
      asleep.count_down();
    }
  });
  bool done = false;
  std::thread worker([&] {
    asleep.wait();  // the loop holds its lock until it really sleeps
    // Because the loop holds its lock until it sleeps, this post blocks until then, so the signal
    // reaches a waiting loop.
    loop.PostTask([&] { done = true; });
  });
  EXPECT_TRUE(loop.RunUntil([&] { return done; }));
  worker.join();
}

TEST(RealMessageLoopTest, PostsFromManyThreadsKeepEachThreadsOrder) {
  RealClock clock;
  RealMessageLoop loop(clock);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  std::vector<std::vector<int>> seen(kThreads);
  // total and seen change only inside tasks, on the loop thread, so no extra locking is needed.
  int total = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        loop.PostTask([&, t, i] {
          seen[t].push_back(i);
          ++total;
        });
      }
    });
  }
  EXPECT_TRUE(loop.RunUntil([&] { return total == kThreads * kPerThread; }));
  for (auto& w : workers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    // Only each thread's own order is checked; how the threads' posts interleave is left open.
    for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST(RealMessageLoopTest, DelayedTasksRunInDeadlineOrder) {
  // A large scale makes the periods short; only the order is checked.
  RealClock clock(1000.0);
  RealMessageLoop loop(clock);
  std::vector<int> order;
  // At scale 1000, a 1000-tick delay takes about one real millisecond.
  loop.PostDelayedTask(3000, [&] { order.push_back(3); });
  loop.PostDelayedTask(1000, [&] { order.push_back(1); });
  const auto cancelled =
      loop.PostDelayedTask(1500, [&] { order.push_back(9); });
  loop.PostDelayedTask(2000, [&] { order.push_back(2); });
  EXPECT_TRUE(loop.CancelDelayedTask(cancelled));
  // A second cancel finds nothing to remove, so it returns false.
  EXPECT_FALSE(loop.CancelDelayedTask(cancelled));
  EXPECT_TRUE(loop.RunUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The last task was due 3000 ticks after it was posted, so at least that many ticks have passed.
  EXPECT_GE(clock.NowMs(), 3000);
}

TEST(RealMessageLoopTest, ReadyTasksRunBeforeDueDelayedTasks) {
  RealClock clock;
  RealMessageLoop loop(clock);
  std::vector<int> order;
  // A delay of 0 is already due, yet the ready task posted after it must run first.
  loop.PostDelayedTask(0, [&] { order.push_back(2); });
  loop.PostTask([&] { order.push_back(1); });
  EXPECT_TRUE(loop.RunUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(RealMessageLoopTest, NestedLoopRunsTheSameQueue) {
  RealClock clock(1000.0);
  RealMessageLoop loop(clock);
  bool inner_done = false;
  int ticks_during_modal = 0;
  bool outer_done = false;
  loop.PostTask([&] {
    // A modal loop: the periodic work goes on inside it.
    std::function<void()> tick = [&] {
      ++ticks_during_modal;
      if (ticks_during_modal == 3) {
        inner_done = true;
      } else {
        loop.PostDelayedTask(100, tick);
      }
    };
    loop.PostDelayedTask(100, tick);
    EXPECT_TRUE(loop.RunUntil([&] { return inner_done; }));
    outer_done = true;
  });
  EXPECT_TRUE(loop.RunUntil([&] { return outer_done; }));
  // The first post plus two reposts give three ticks, all run by the nested loop.
  EXPECT_EQ(ticks_during_modal, 3);
}

TEST(RealMessageLoopTest, QuitFromWorkerEndsRun) {
  RealClock clock;
  RealMessageLoop loop(clock);
  std::latch asleep(1);
  bool first_wait = true;
  loop.SetBeforeWaitForTesting([&] {
    if (first_wait) {
      first_wait = false;
      asleep.count_down();
    }
  });
  std::thread worker([&] {
    asleep.wait();
    loop.Quit();
  });
  // Quit sets quit_ while the loop sleeps; Run's RunUntil then returns false and clears the flag.
  loop.Run();
  worker.join();
  // The quit request was consumed: a later run works normally.
  bool ran = false;
  loop.PostTask([&] { ran = true; });
  EXPECT_TRUE(loop.RunUntil([&] { return ran; }));
}

}  // namespace
}  // namespace corvane
