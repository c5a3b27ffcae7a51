// Compiled by base_thread_safety_rule_test: the same class as
// unguarded_access.cc used as the rules say; clang accepts it.
#include "base/mutex.h"

namespace corvane {

class Counter {
 public:
  void Add() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    AddLocked();
    changed_.SignalAll();
  }
  void WaitForOne() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (count_ == 0) changed_.Wait(mutex_);
  }

 private:
  void AddLocked() REQUIRES(mutex_) { ++count_; }

  Mutex mutex_;
  CondVar changed_;
  int count_ GUARDED_BY(mutex_) = 0;
};

}  // namespace corvane
