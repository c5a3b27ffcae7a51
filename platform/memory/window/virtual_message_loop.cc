/*
 * Queues tasks for one simulated thread whose time comes from a shared VirtualClock, which the
 * loop joins on construction and leaves on destruction. Immediate tasks run in FIFO order before
 * delayed ones. Delayed tasks are keyed by deadline plus a clock-wide sequence, with an index from
 * id to key for cancelling. RunUntil drives this loop, the clock's other loops and the clock's
 * time until a condition holds.
 */
#include "platform/memory/window/virtual_message_loop.h"

#include <algorithm>

namespace corvane {

VirtualMessageLoop::VirtualMessageLoop(VirtualClock& clock) : clock_(clock) {
  clock_.Attach(this);
}

VirtualMessageLoop::~VirtualMessageLoop() { clock_.Detach(this); }

void VirtualMessageLoop::PostTask(Task task) {
  std::lock_guard<std::mutex> lock(mutex_);
  ready_.push_back(std::move(task));
}

MessageLoop::DelayedTaskId VirtualMessageLoop::PostDelayedTask(int64_t delay_ms,
                                                               Task task) {
  // Negative delays clamp to zero, so such a task is due at the current time; the sequence breaks
  // ties between equal deadlines in the order they were posted.
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(delay_ms, 0);
  const Key key{deadline, clock_.NextSequence()};
  std::lock_guard<std::mutex> lock(mutex_);
  const DelayedTaskId id = next_id_++;
  delayed_.emplace(key, Delayed{id, std::move(task)});
  delayed_index_.emplace(id, key);
  return id;
}

bool VirtualMessageLoop::CancelDelayedTask(DelayedTaskId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = delayed_index_.find(id);
  if (it == delayed_index_.end()) return false;
  // An id that already ran or was cancelled returns false, because RunOne removes the index entry
  // together with the task.
  delayed_.erase(it->second);
  delayed_index_.erase(it);
  return true;
}

std::optional<int64_t> VirtualMessageLoop::NextDeadline() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (delayed_.empty()) return std::nullopt;
  return delayed_.begin()->first.first;
}

size_t VirtualMessageLoop::ReadyCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ready_.size();
}

bool VirtualMessageLoop::RunOne() {
  Task task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready_.empty()) {
      task = std::move(ready_.front());
      ready_.pop_front();
    } else if (!delayed_.empty() &&
               delayed_.begin()->first.first <= clock_.NowMs()) {
      auto it = delayed_.begin();
      task = std::move(it->second.task);
      delayed_index_.erase(it->second.id);
      delayed_.erase(it);
    } else {
      return false;
    }
  }
  // The task runs after the lock is released, so it can post or cancel tasks on this loop; an
  // empty task still counts as run.
  if (task) task();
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
    // Gives up when nothing is scheduled anywhere, or when the next deadline lies further from the
    // starting time than run_until_limit_ms_: with a start of 1000 and a limit of 5000, a deadline
    // of 7000 ends the wait with false.
    if (!next || *next - start > run_until_limit_ms_) return false;
    clock_.MoveTo(*next);
  }
  return true;
}

}  // namespace corvane
