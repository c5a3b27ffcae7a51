#include "base/mutex.h"

#include <chrono>
#include <thread>

#include "gtest/gtest.h"

namespace corvane {
namespace {

struct Flag {
  Mutex mutex;
  CondVar changed;
  bool set GUARDED_BY(mutex) = false;
};

// A waiter sleeps with the lock released (the setter can take it) and
// holds it again when it returns.
TEST(MutexTest, WaitReleasesTheLockAndHoldsItAgain) {
  Flag flag;
  std::thread setter;
  {
    MutexLock lock(flag.mutex);
    setter = std::thread([&flag] {
      MutexLock lock(flag.mutex);
      flag.set = true;
      flag.changed.SignalAll();
    });
    while (!flag.set) flag.changed.Wait(flag.mutex);
    flag.mutex.AssertHeld();
    // Still held: another thread cannot take it.
    bool taken_elsewhere = false;
    std::thread([&] {
      if (flag.mutex.TryLock()) {
        taken_elsewhere = true;
        flag.mutex.Unlock();
      }
    }).join();
    EXPECT_FALSE(taken_elsewhere);
  }
  setter.join();
}

TEST(MutexTest, WaitUntilAPassedDeadlineReturnsFalseWithTheLockHeld) {
  Flag flag;
  MutexLock lock(flag.mutex);
  const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_FALSE(flag.changed.WaitUntil(flag.mutex, past));
  EXPECT_FALSE(flag.changed.WaitFor(flag.mutex, std::chrono::seconds(-1)));
  flag.mutex.AssertHeld();
  EXPECT_FALSE(flag.set);
}

}  // namespace
}  // namespace corvane
