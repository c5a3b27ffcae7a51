#include "updater/worker_threads.h"

#include <atomic>
#include <stdexcept>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// Whatever the work does, the result is posted exactly once: by the work
// itself or, when it threw, by on_failure; and nothing escapes the thread.
TEST(WorkerThreadsTest, AThrowingWorkPostsItsFailureInstead) {
  static const struct {
    const char* name;
    bool work_throws;
    bool failure_throws;
    int posted_by_work;
    int posted_by_failure;
  } kCases[] = {
      {"work posts", false, false, 1, 0},
      {"work throws", true, false, 0, 1},
      {"both throw", true, true, 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> by_work{0};
    std::atomic<int> by_failure{0};
    {
      ThreadWorkers workers;
      workers.Start(
          [&] {
            if (c.work_throws) throw std::runtime_error("work");
            ++by_work;
          },
          [&] {
            ++by_failure;
            if (c.failure_throws) throw 7;
          });
      EXPECT_EQ(workers.JoinAll(), 1);
    }
    EXPECT_EQ(by_work.load(), c.posted_by_work);
    EXPECT_EQ(by_failure.load(), c.posted_by_failure);
  }
}

}  // namespace
}  // namespace corvane
