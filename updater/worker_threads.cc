#include "updater/worker_threads.h"

#include <utility>

namespace corvane {

void ThreadWorkers::Start(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  threads_.emplace_back([work = std::move(work)] {
    // Nothing may escape a thread entry point.
    try {
      work();
    } catch (...) {
    }
  });
}

int ThreadWorkers::JoinAll() {
  int joined = 0;
  for (;;) {
    std::list<std::thread> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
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
