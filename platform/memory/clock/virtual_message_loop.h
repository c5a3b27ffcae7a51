// VirtualMessageLoop: the MessageLoop of one simulated thread, on a
// VirtualClock.
//
// Tasks posted from any thread (a test's worker thread standing in for a
// request thread) queue in order and run when the test pumps: RunPending,
// RunUntil, or VirtualClock::Advance. Delayed tasks run when the clock
// reaches their deadline. RunUntil never waits in real time: when nothing
// is ready it moves the clock to the next deadline, and it gives up (false)
// when nothing is pending or the run-until limit of virtual time has passed,
// so a test cannot hang on a condition that never comes.
//
// Ownership: the test owns the loop; the clock must outlive it.
// Threads: PostTask, PostDelayedTask, CancelDelayedTask from any thread;
// the rest on the test's thread. Re-entrant: a task may pump the loop
// again (a nested modal loop).
#ifndef PLATFORM_MEMORY_CLOCK_VIRTUAL_MESSAGE_LOOP_H_
#define PLATFORM_MEMORY_CLOCK_VIRTUAL_MESSAGE_LOOP_H_

#include <cstdint>
#include <optional>

#include "base/mutex.h"
#include "platform/api/message_loop.h"
#include "platform/common/task_queue/task_queue.h"
#include "platform/memory/clock/virtual_clock.h"

namespace corvane {

class VirtualMessageLoop : public MessageLoop {
 public:
  // A week of virtual time: far beyond the longest limit of the system
  // (one hour), short enough to stop a test that waits for nothing.
  static constexpr int64_t kDefaultRunUntilLimitMs = 7LL * 24 * 3600 * 1000;

  explicit VirtualMessageLoop(VirtualClock& clock);
  VirtualMessageLoop(const VirtualMessageLoop&) = delete;
  VirtualMessageLoop& operator=(const VirtualMessageLoop&) = delete;
  ~VirtualMessageLoop() override;

  void PostTask(Task task) override;
  bool RunPending() override;
  Clock& clock() override { return clock_; }
  DelayedTaskId PostDelayedTask(int64_t delay_ms, Task task) override;
  bool CancelDelayedTask(DelayedTaskId id) override;
  bool RunUntil(const std::function<bool()>& done) override;

  // Virtual time a single RunUntil may move forward before giving up.
  void set_run_until_limit_ms(int64_t ms) { run_until_limit_ms_ = ms; }

  // Earliest pending deadline, if any delayed task is pending.
  std::optional<int64_t> NextDeadline();
  // Tasks ready now (not counting delayed ones).
  size_t ReadyCount();

  // Runs one ready task, else one delayed task that is due; false when
  // there was none.
  bool RunOne();

 private:
  VirtualClock& clock_;
  int64_t run_until_limit_ms_ = kDefaultRunUntilLimitMs;
  Mutex mutex_;
  TaskQueue queue_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_CLOCK_VIRTUAL_MESSAGE_LOOP_H_
