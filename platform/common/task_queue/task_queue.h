// TaskQueue: the queue of a message loop — tasks ready now in the order
// they were posted, and delayed tasks ordered by (deadline, sequence).
//
// Not thread-safe: the owning loop guards it with its own mutex (the real
// loop shares that mutex with its condition variable). Used by the virtual
// loop of tests and the real loop of programs, so both order work the same
// way: ready tasks first, then due delayed tasks, earliest deadline first,
// equal deadlines in sequence order.
#ifndef PLATFORM_COMMON_TASK_QUEUE_TASK_QUEUE_H_
#define PLATFORM_COMMON_TASK_QUEUE_TASK_QUEUE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/api/message_loop.h"

namespace corvane {

class TaskQueue {
 public:
  using Task = MessageLoop::Task;
  using DelayedTaskId = MessageLoop::DelayedTaskId;

  void PushReady(Task task) { ready_.push_back(std::move(task)); }

  // Queues task for `deadline_ms`; `sequence` orders equal deadlines.
  // Returns the task's id (never 0).
  DelayedTaskId PushDelayed(int64_t deadline_ms, uint64_t sequence, Task task);

  // Drops a delayed task that has not been taken; false when id names none.
  bool Cancel(DelayedTaskId id);

  // Takes the next ready task, else the earliest delayed task whose
  // deadline is at or before now_ms; nullopt when there is none.
  std::optional<Task> TakeNext(int64_t now_ms);

  bool HasReady() const { return !ready_.empty(); }
  size_t ReadyCount() const { return ready_.size(); }
  // Earliest pending deadline, if any delayed task is pending.
  std::optional<int64_t> NextDeadline() const;

 private:
  using Key = std::pair<int64_t, uint64_t>;  // (deadline, sequence)
  struct Delayed {
    DelayedTaskId id;
    Task task;
  };

  std::deque<Task> ready_;
  std::map<Key, Delayed> delayed_;
  std::unordered_map<DelayedTaskId, Key> index_;
  DelayedTaskId next_id_ = 1;
};

}  // namespace corvane

#endif  // PLATFORM_COMMON_TASK_QUEUE_TASK_QUEUE_H_
