#include "platform/linux/clock/real_message_loop.h"

#include <algorithm>

namespace corvane {

RealMessageLoop::RealMessageLoop(RealClock& clock) : clock_(clock) {}

RealMessageLoop::~RealMessageLoop() = default;

void RealMessageLoop::PostTask(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.PushReady(std::move(task));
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
    id = queue_.PushDelayed(deadline, ++sequence_, std::move(task));
    posted_ = true;
  }
  wake_.notify_one();
  return id;
}

bool RealMessageLoop::CancelDelayedTask(DelayedTaskId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.Cancel(id);
}

bool RealMessageLoop::RunOne() {
  std::optional<Task> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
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

void RealMessageLoop::Wait(std::unique_lock<std::mutex>& lock) {
  if (posted_ || quit_ || queue_.HasReady()) return;
  const std::optional<int64_t> deadline = queue_.NextDeadline();
  if (deadline && *deadline <= clock_.NowMs()) return;
  if (before_wait_) before_wait_();
  auto woken = [this] { return posted_ || quit_; };
  if (!deadline) {
    wake_.wait(lock, woken);
  } else {
    wake_.wait_until(lock, clock_.RealTimeAt(*deadline), woken);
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
