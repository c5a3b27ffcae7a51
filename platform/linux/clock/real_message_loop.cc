#include "platform/linux/clock/real_message_loop.h"

#include <algorithm>

namespace corvane {

RealMessageLoop::RealMessageLoop(RealClock& clock) : clock_(clock) {}

RealMessageLoop::~RealMessageLoop() = default;

void RealMessageLoop::PostTask(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready_.push_back(std::move(task));
    posted_ = true;
  }
  wake_.notify_one();
}

MessageLoop::DelayedTaskId RealMessageLoop::PostDelayedTask(int64_t delay_ms,
                                                            Task task) {
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(delay_ms, 0);
  DelayedTaskId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_id_++;
    const Key key{deadline, ++sequence_};
    delayed_.emplace(key, Delayed{id, std::move(task)});
    delayed_index_.emplace(id, key);
    posted_ = true;
  }
  wake_.notify_one();
  return id;
}

bool RealMessageLoop::CancelDelayedTask(DelayedTaskId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = delayed_index_.find(id);
  if (it == delayed_index_.end()) return false;
  delayed_.erase(it->second);
  delayed_index_.erase(it);
  return true;
}

bool RealMessageLoop::RunOne() {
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
  if (task) task();
  return true;
}

bool RealMessageLoop::RunPending() {
  bool ran = false;
  while (RunOne()) ran = true;
  return ran;
}

void RealMessageLoop::Wait(std::unique_lock<std::mutex>& lock) {
  if (posted_ || quit_ || !ready_.empty()) return;
  if (!delayed_.empty() && delayed_.begin()->first.first <= clock_.NowMs()) {
    return;
  }
  if (before_wait_) before_wait_();
  auto woken = [this] { return posted_ || quit_; };
  if (delayed_.empty()) {
    wake_.wait(lock, woken);
  } else {
    wake_.wait_until(lock, clock_.RealTimeAt(delayed_.begin()->first.first),
                     woken);
  }
}

bool RealMessageLoop::RunUntil(const std::function<bool()>& done) {
  for (;;) {
    if (done()) return true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) {
        quit_ = false;
        return false;
      }
      posted_ = false;
    }
    if (RunOne()) continue;
    std::unique_lock<std::mutex> lock(mutex_);
    Wait(lock);
  }
}

void RealMessageLoop::Run() {
  RunUntil([] { return false; });
}

void RealMessageLoop::Quit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
}

void RealMessageLoop::SetBeforeWaitForTesting(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  before_wait_ = std::move(hook);
}

}  // namespace corvane
