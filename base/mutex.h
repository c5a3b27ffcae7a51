// Mutex, MutexLock and CondVar: std::mutex and std::condition_variable
// with the clang thread-safety annotations (base/thread_annotations.h).
//
// Mutex is the lock a class keeps beside the members it guards:
//   Mutex mutex_;
//   int count_ GUARDED_BY(mutex_) = 0;
//   void Add() EXCLUDES(mutex_) { MutexLock lock(mutex_); ++count_; }
// MutexLock holds it for a scope. CondVar waits with a Mutex held: it
// releases the lock while it sleeps and holds it again when it returns, so
// a waiter loops on its condition, which the analysis then checks:
//   MutexLock lock(mutex_);
//   while (!ready_) changed_.Wait(mutex_);
// The types are neither copied nor moved. base/ is the lowest layer: this
// header includes nothing of ours but the annotations.
#ifndef BASE_MUTEX_H_
#define BASE_MUTEX_H_

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/thread_annotations.h"

namespace corvane {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() {
    mutex_.lock();
    SetOwner();
  }
  void Unlock() RELEASE() {
    ClearOwner();
    mutex_.unlock();
  }
  bool TryLock() TRY_ACQUIRE(true) {
    if (!mutex_.try_lock()) return false;
    SetOwner();
    return true;
  }
  // For code the analysis cannot follow, such as a callback that its caller
  // runs with the lock held: tells the analysis the calling thread holds
  // the lock, and checks that it does (in builds with assertions).
  void AssertHeld() const ASSERT_CAPABILITY(this) {
    assert(owner_.load(std::memory_order_relaxed) ==
           std::this_thread::get_id());
  }

 private:
  friend class CondVar;
  void SetOwner() {
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  void ClearOwner() {
    owner_.store(std::thread::id(), std::memory_order_relaxed);
  }

  std::mutex mutex_;
  // The holding thread, for AssertHeld only.
  std::atomic<std::thread::id> owner_{};
};

// Holds a Mutex from its construction to its destruction.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) {
    mutex_.Lock();
  }
  ~MutexLock() RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// A condition variable for a Mutex. Every wait may also return without a
// notification (spuriously): waiters loop on their condition.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases mutex, sleeps until notified, holds mutex again.
  void Wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    mutex.ClearOwner();
    cv_.wait(lock);
    mutex.SetOwner();
    lock.release();
  }
  // As Wait, also returning at deadline. False when the deadline passed.
  template <class Clock, class Duration>
  bool WaitUntil(Mutex& mutex,
                 const std::chrono::time_point<Clock, Duration>& deadline)
      REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    mutex.ClearOwner();
    const bool timed_out =
        cv_.wait_until(lock, deadline) == std::cv_status::timeout;
    mutex.SetOwner();
    lock.release();
    return !timed_out;
  }
  // As Wait, also returning after timeout. False when the time passed.
  template <class Rep, class Period>
  bool WaitFor(Mutex& mutex, const std::chrono::duration<Rep, Period>& timeout)
      REQUIRES(mutex) {
    return WaitUntil(mutex, std::chrono::steady_clock::now() + timeout);
  }

  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace corvane

#endif  // BASE_MUTEX_H_
