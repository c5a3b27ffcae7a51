// Compiled by base_thread_safety_rule_test: clang must refuse each access
// below (a guarded member without its lock, a REQUIRES function without
// the lock, a lock taken twice).
#include "base/mutex.h"

namespace corvane {

class Counter {
 public:
  void AddUnlocked() { ++count_; }
  void CallUnlocked() { AddLocked(); }
  void LockTwice() {
    MutexLock lock(mutex_);
    MutexLock again(mutex_);
  }

 private:
  void AddLocked() REQUIRES(mutex_) { ++count_; }

  Mutex mutex_;
  int count_ GUARDED_BY(mutex_) = 0;
};

}  // namespace corvane
