/*
 * Runs the tasks of one simulated thread against a VirtualClock. Posts go into a mutex-guarded
 * TaskQueue, and RunOne takes the next runnable task under the lock but runs it only after
 * releasing the lock, so a task may post again or pump the loop. RunPending and RunUntil are built
 * on RunOne, and RunUntil also relies on the clock to run other attached loops and to jump time
 * forward.
 */
#include "platform/memory/clock/virtual_message_loop.h"

#include <algorithm>

namespace corvane {

VirtualMessageLoop::VirtualMessageLoop(VirtualClock& clock) : clock_(clock) {
  // The clock keeps this loop until the destructor detaches it, so a loop must not outlive or move
  // away from its clock.
  clock_.Attach(this);
}

VirtualMessageLoop::~VirtualMessageLoop() { clock_.Detach(this); }

void VirtualMessageLoop::PostTask(Task task) {
  MutexLock lock(mutex_);
  queue_.PushReady(std::move(task));
}

MessageLoop::DelayedTaskId VirtualMessageLoop::PostDelayedTask(int64_t delay_ms,
                                                               Task task) {
  // A negative delay is clamped to zero: with the clock at 500 ms, a delay of -5 gives a deadline
  // of 500, which is due at once.
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(delay_ms, 0);
  const uint64_t sequence = clock_.NextSequence();
  MutexLock lock(mutex_);
  return queue_.PushDelayed(deadline, sequence, std::move(task));
}

bool VirtualMessageLoop::CancelDelayedTask(DelayedTaskId id) {
  MutexLock lock(mutex_);
  return queue_.Cancel(id);
}

std::optional<int64_t> VirtualMessageLoop::NextDeadline() {
  MutexLock lock(mutex_);
  return queue_.NextDeadline();
}

size_t VirtualMessageLoop::ReadyCount() {
  MutexLock lock(mutex_);
  return queue_.ReadyCount();
}

bool VirtualMessageLoop::RunOne() {
  std::optional<Task> task;
  {
    MutexLock lock(mutex_);
    task = queue_.TakeNext(clock_.NowMs());
  }
  if (!task) return false;
  // An empty task still counts as run, so RunPending and RunUntil keep going.
  if (*task) (*task)();
  return true;
}

bool VirtualMessageLoop::RunPending() {
  bool ran = false;
  while (RunOne()) ran = true;
  return ran;
}

bool VirtualMessageLoop::RunUntil(const std::function<bool()>& done) {
  const int64_t start = clock_.NowMs();
  while (!done()) {
    if (RunOne()) continue;
    // Other simulated threads go on while this one waits.
    if (clock_.RunAllPending(this)) continue;
    std::optional<int64_t> next = clock_.EarliestDeadline();
    // The limit is measured from when RunUntil started, not from the last jump. With start 1000
    // and limit 60000, a next deadline of 61000 is still reached, but 61001 returns false without
    // moving the clock.
    if (!next || *next - start > run_until_limit_ms_) return false;
    clock_.MoveTo(*next);
  }
  return true;
}

}  // namespace corvane
