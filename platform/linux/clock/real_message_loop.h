// RealMessageLoop: the MessageLoop of a program's user-interface thread.
//
// Worker threads post tasks safely; the loop thread sleeps on a condition
// variable until the next delayed task's deadline or a post wakes it (no
// polling). Deadlines are ticks of the RealClock, so its time scale divides
// every period.
//
// Ownership: the program owns the loop; the clock must outlive it.
// Threads: PostTask, PostDelayedTask, CancelDelayedTask and Quit from any
// thread; RunPending, RunUntil and Run on the one thread that runs the loop.
// Re-entrant: a task may run a nested RunUntil (a modal loop).
#ifndef PLATFORM_LINUX_CLOCK_REAL_MESSAGE_LOOP_H_
#define PLATFORM_LINUX_CLOCK_REAL_MESSAGE_LOOP_H_

#include <cstdint>
#include <mutex>
#include <utility>

#include "base/mutex.h"
#include "platform/api/message_loop.h"
#include "platform/common/task_queue/task_queue.h"
#include "platform/linux/clock/real_clock.h"

namespace corvane {

class RealMessageLoop : public MessageLoop {
 public:
  explicit RealMessageLoop(RealClock& clock);
  RealMessageLoop(const RealMessageLoop&) = delete;
  RealMessageLoop& operator=(const RealMessageLoop&) = delete;
  ~RealMessageLoop() override;

  void PostTask(Task task) override;
  bool RunPending() override;
  Clock& clock() override { return clock_; }
  DelayedTaskId PostDelayedTask(int64_t delay_ms, Task task) override;
  bool CancelDelayedTask(DelayedTaskId id) override;
  // Returns false when Quit() was called (the quit request is consumed).
  bool RunUntil(const std::function<bool()>& done) override;

  // Runs until Quit(). Returns at once when Quit() came first.
  void Run();
  // Asks the innermost Run/RunUntil to return; any thread.
  void Quit();

  // Called on the loop thread, with the loop's lock held, just before the
  // loop goes to sleep. A test uses it to learn that the loop is asleep; it
  // must not call the loop.
  void SetBeforeWaitForTesting(std::function<void()> hook);

 private:
  // Runs one ready task, else one due delayed task; false when none.
  bool RunOne();
  // Sleeps until a post, a quit or the next deadline; lock held.
  void Wait() REQUIRES(mutex_);

  RealClock& clock_;
  Mutex mutex_;
  CondVar wake_;
  TaskQueue queue_ GUARDED_BY(mutex_);
  uint64_t sequence_ GUARDED_BY(mutex_) = 0;
  // Something arrived since the loop last looked.
  bool posted_ GUARDED_BY(mutex_) = false;
  bool quit_ GUARDED_BY(mutex_) = false;
  std::function<void()> before_wait_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_CLOCK_REAL_MESSAGE_LOOP_H_
