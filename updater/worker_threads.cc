#include "updater/worker_threads.h"

#include <utility>

namespace corvane {

void RunWork(const std::function<void()>& work,
             const std::function<void()>& on_failure) {
  // Nothing may escape a thread entry point, and the work's result is
  // posted even when the work threw before posting it.
  try {
    work();
    return;
  } catch (...) {
  }
  try {
    if (on_failure) on_failure();
  } catch (...) {
  }
}

void ThreadWorkers::Start(std::function<void()> work,
                          std::function<void()> on_failure) {
  MutexLock lock(mutex_);
  threads_.emplace_back(
      [work = std::move(work), on_failure = std::move(on_failure)] {
        RunWork(work, on_failure);
      });
}

int ThreadWorkers::JoinAll() {
  int joined = 0;
  for (;;) {
    std::list<std::thread> batch;
    {
      MutexLock lock(mutex_);
      if (threads_.empty()) return joined;
      batch.swap(threads_);
    }
    for (std::thread& t : batch) {
      if (t.joinable()) t.join();
      ++joined;
    }
  }
}

}  // namespace corvane
