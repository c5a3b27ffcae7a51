// TabThreads: the tab message loop of each thread that has a sited add-on
// object of the library. Objects that a host creates through a class
// object without a site (the document event handlers) find the loop of the
// tab whose thread creates them here.
//
// Owned by the library (process-wide). Any thread; each call concerns the
// calling thread.
#ifndef ADDONS_COMMON_TAB_THREADS_H_
#define ADDONS_COMMON_TAB_THREADS_H_

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/api/message_loop.h"

namespace corvane {

class TabThreads {
 public:
  // An add-on object on this thread was sited with a tab whose loop is
  // `loop`. Calls nest: every Enter is matched by one Leave.
  void Enter(MessageLoop& loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& [current, count] = threads_[std::this_thread::get_id()];
    current = &loop;
    ++count;
  }
  void Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = threads_.find(std::this_thread::get_id());
    if (it == threads_.end()) return;
    if (--it->second.second <= 0) threads_.erase(it);
  }
  // This thread's tab loop; null when no add-on object is sited here.
  MessageLoop* Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = threads_.find(std::this_thread::get_id());
    return it == threads_.end() ? nullptr : it->second.first;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::thread::id, std::pair<MessageLoop*, int>> threads_;
};

}  // namespace corvane

#endif  // ADDONS_COMMON_TAB_THREADS_H_
