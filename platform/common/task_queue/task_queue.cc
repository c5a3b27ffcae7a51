/*
 * Keeps the queue's two delayed stores in step: delayed_, ordered by (deadline, sequence), and
 * index_, mapping each id to its key. Cancel finds a task through the id, and TakeNext removes
 * both entries.
 */
#include "platform/common/task_queue/task_queue.h"

namespace corvane {

TaskQueue::DelayedTaskId TaskQueue::PushDelayed(int64_t deadline_ms,
                                                uint64_t sequence, Task task) {
  // Ids count up from 1, so 0 is never handed out.
  const DelayedTaskId id = next_id_++;
  const Key key{deadline_ms, sequence};
  delayed_.emplace(key, Delayed{id, std::move(task)});
  index_.emplace(id, key);
  return id;
}

bool TaskQueue::Cancel(DelayedTaskId id) {
  auto it = index_.find(id);
  if (it == index_.end()) return false;
  delayed_.erase(it->second);
  index_.erase(it);
  return true;
}

std::optional<TaskQueue::Task> TaskQueue::TakeNext(int64_t now_ms) {
  if (!ready_.empty()) {
    Task task = std::move(ready_.front());
    ready_.pop_front();
    return task;
  }
  // Ready tasks always come first. A delayed task is taken once its deadline is at or before now,
  // so a deadline of 100 is taken at now 100.
  if (!delayed_.empty() && delayed_.begin()->first.first <= now_ms) {
    auto it = delayed_.begin();
    Task task = std::move(it->second.task);
    index_.erase(it->second.id);
    delayed_.erase(it);
    return task;
  }
  return std::nullopt;
}

std::optional<int64_t> TaskQueue::NextDeadline() const {
  if (delayed_.empty()) return std::nullopt;
  return delayed_.begin()->first.first;
}

}  // namespace corvane
