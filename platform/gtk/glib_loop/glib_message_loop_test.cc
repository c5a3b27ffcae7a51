#include "platform/gtk/glib_loop/glib_message_loop.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// Each test gets its own context, so nothing of another test (or of GTK)
// runs in it. The time scale makes the delayed tasks due within a few real
// milliseconds. A test that posts tasks whose order depends on their
// deadlines holds the clock still while it posts (a slow or descheduled
// poster would otherwise move it by more than the gaps between them) and
// lets it run with real time before running the loop.
class GlibMessageLoopTest : public ::testing::Test {
 protected:
  using TimePoint = RealClock::TimePoint;

  GlibMessageLoopTest()
      : context_(g_main_context_new()),
        clock_(100.0, [this] { return Steady(); }),
        loop_(clock_, context_) {}
  ~GlibMessageLoopTest() override { g_main_context_unref(context_); }

  // The clock stays at the present moment until Release; it never goes
  // back.
  void Hold() {
    held_at_ = std::chrono::steady_clock::now();
    held_ = true;
  }
  void Release() { held_ = false; }

  TimePoint Steady() const {
    return held_ ? held_at_ : std::chrono::steady_clock::now();
  }

  // Set on the test's thread before anything reads the clock from
  // another.
  std::atomic<bool> held_{false};
  TimePoint held_at_;
  GMainContext* context_;
  RealClock clock_;
  GlibMessageLoop loop_;
  std::vector<std::string> order_;
};

TEST_F(GlibMessageLoopTest, ReadyTasksRunBeforeDelayedOnesInPostingOrder) {
  Hold();
  loop_.PostDelayedTask(300, [&] { order_.push_back("d300"); });
  loop_.PostDelayedTask(100, [&] { order_.push_back("d100a"); });
  loop_.PostDelayedTask(100, [&] { order_.push_back("d100b"); });
  loop_.PostTask([&] { order_.push_back("r1"); });
  loop_.PostTask([&] {
    order_.push_back("r2");
    loop_.PostTask([&] { order_.push_back("r3"); });
  });
  Release();
  EXPECT_TRUE(loop_.RunUntil([&] { return order_.size() == 6; }));
  EXPECT_EQ(order_, (std::vector<std::string>{"r1", "r2", "r3", "d100a",
                                              "d100b", "d300"}));
}

TEST_F(GlibMessageLoopTest, CancelledDelayedTaskNeverRuns) {
  auto id = loop_.PostDelayedTask(5, [&] { order_.push_back("cancelled"); });
  loop_.PostDelayedTask(10, [&] { order_.push_back("kept"); });
  EXPECT_TRUE(loop_.CancelDelayedTask(id));
  EXPECT_FALSE(loop_.CancelDelayedTask(id));
  EXPECT_TRUE(loop_.RunUntil([&] { return !order_.empty(); }));
  EXPECT_EQ(order_, std::vector<std::string>{"kept"});
}

TEST_F(GlibMessageLoopTest, PostFromAnotherThreadWakesTheWaitingLoop) {
  // Nothing is pending: the loop sleeps in the poll until the post.
  std::atomic<int> value{0};
  std::thread poster([&] { loop_.PostTask([&] { value = 1; }); });
  EXPECT_TRUE(loop_.RunUntil([&] { return value == 1; }));
  poster.join();
}

TEST_F(GlibMessageLoopTest, TasksFromOtherThreadsKeepTheirOrder) {
  std::vector<int> seen;
  std::thread poster([&] {
    for (int i = 0; i < 200; ++i)
      loop_.PostTask([&seen, i] { seen.push_back(i); });
  });
  EXPECT_TRUE(loop_.RunUntil([&] { return seen.size() == 200; }));
  poster.join();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[i], i);
}

TEST_F(GlibMessageLoopTest, NestedLoopKeepsTimersAndOtherSourcesRunning) {
  // A task runs a modal loop; a periodic task and a plain GLib source of
  // the same context go on meanwhile, and the outer loop continues after.
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    if (ticks < 5) loop_.PostDelayedTask(20, tick);
  };
  loop_.PostDelayedTask(20, tick);
  bool glib_source_ran = false;
  GSource* idle = g_idle_source_new();
  g_source_set_callback(
      idle,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &glib_source_ran, nullptr);
  bool nested_done = false;
  loop_.PostTask([&] {
    g_source_attach(idle, context_);
    nested_done = loop_.RunUntil([&] { return ticks >= 3 && glib_source_ran; });
    order_.push_back("modal ended");
  });
  EXPECT_TRUE(loop_.RunUntil([&] { return ticks == 5; }));
  g_source_unref(idle);
  EXPECT_TRUE(nested_done);
  EXPECT_EQ(order_, std::vector<std::string>{"modal ended"});
}

TEST_F(GlibMessageLoopTest, QuitFromAnotherThreadEndsTheInnermostRun) {
  std::thread quitter([&] { loop_.Quit(); });
  EXPECT_FALSE(loop_.RunUntil([] { return false; }));
  quitter.join();
  // The request was consumed: the next run goes on until its condition.
  bool ran = false;
  loop_.PostTask([&] { ran = true; });
  EXPECT_TRUE(loop_.RunUntil([&] { return ran; }));
}

TEST_F(GlibMessageLoopTest, RunPendingRunsWhatIsReadyWithoutWaiting) {
  loop_.PostTask([&] { order_.push_back("a"); });
  loop_.PostDelayedTask(3600000, [&] { order_.push_back("late"); });
  EXPECT_TRUE(loop_.RunPending());
  EXPECT_FALSE(loop_.RunPending());
  EXPECT_EQ(order_, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace corvane
