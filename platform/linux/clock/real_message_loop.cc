/*
 * Runs tasks from one TaskQueue guarded by a mutex. Any thread can post; the post marks posted_
 * and signals wake_. The loop thread alternates between taking one task under the lock and running
 * it without the lock, and sleeping in Wait with the lock held. Delayed deadlines are stored in
 * scaled clock ticks and converted back to a real steady time for the timed sleep.
 */
#include "platform/linux/clock/real_message_loop.h"

#include <algorithm>

namespace corvane {

RealMessageLoop::RealMessageLoop(RealClock& clock) : clock_(clock) {}

RealMessageLoop::~RealMessageLoop() = default;

void RealMessageLoop::PostTask(Task task) {
  {
    MutexLock lock(mutex_);
    queue_.PushReady(std::move(task));
    // posted_ is set under the lock before signalling, so a loop deciding in Wait either sees the
    // flag or is already asleep when the signal comes; either way no wakeup is lost.
    posted_ = true;
  }
  wake_.Signal();
}

MessageLoop::DelayedTaskId RealMessageLoop::PostDelayedTask(int64_t delay_ms,
                                                            Task task) {
  // A negative delay is clamped to 0, so the task is due at once.
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(delay_ms, 0);
  DelayedTaskId id;
  {
    MutexLock lock(mutex_);
    id = queue_.PushDelayed(deadline, ++sequence_, std::move(task));
    posted_ = true;
  }
  wake_.Signal();
  return id;
}

bool RealMessageLoop::CancelDelayedTask(DelayedTaskId id) {
  MutexLock lock(mutex_);
  return queue_.Cancel(id);
}

bool RealMessageLoop::RunOne() {
  std::optional<Task> task;
  {
    MutexLock lock(mutex_);
    // The task is taken under the lock but run after it is released. This lets a task post,
    // cancel, or run a nested RunUntil without deadlocking.
    task = queue_.TakeNext(clock_.NowMs());
  }
  if (!task) return false;
  if (*task) (*task)();
  return true;
}

bool RealMessageLoop::RunPending() {
  bool ran = false;
  while (RunOne()) ran = true;
  return ran;
}

void RealMessageLoop::Wait() {
  // Any of these means work or a return is already pending, so the loop must not sleep.
  if (posted_ || quit_ || queue_.HasReady()) return;
  const std::optional<int64_t> deadline = queue_.NextDeadline();
  if (deadline && *deadline <= clock_.NowMs()) return;
  if (before_wait_) before_wait_();
  if (!deadline) {
    while (!posted_ && !quit_) wake_.Wait(mutex_);
  } else {
    // Waiting until a real time rather than for a duration keeps the deadline fixed across
    // repeated wakeups that find nothing to do.
    const auto until = clock_.RealTimeAt(*deadline);
    while (!posted_ && !quit_ && wake_.WaitUntil(mutex_, until)) {
    }
  }
}

bool RealMessageLoop::RunUntil(const std::function<bool()>& done) {
  for (;;) {
    if (done()) return true;
    {
      MutexLock lock(mutex_);
      if (quit_) {
        // Clearing quit_ consumes the request, so only the RunUntil that sees it returns false,
        // and a later run works normally.
        quit_ = false;
        return false;
      }
      // Cleared before the task runs, so a post arriving during the task makes the following Wait
      // return instead of sleeping.
      posted_ = false;
    }
    if (RunOne()) continue;
    // Wait is entered with the lock held and expects the condition variable to release it while
    // sleeping; the lock is dropped when this scope ends.
    MutexLock lock(mutex_);
    Wait();
  }
}

void RealMessageLoop::Run() {
  RunUntil([] { return false; });
}

void RealMessageLoop::Quit() {
  {
    MutexLock lock(mutex_);
    quit_ = true;
  }
  wake_.Signal();
}

void RealMessageLoop::SetBeforeWaitForTesting(std::function<void()> hook) {
  MutexLock lock(mutex_);
  before_wait_ = std::move(hook);
}

}  // namespace corvane
