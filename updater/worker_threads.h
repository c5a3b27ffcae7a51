// WorkerThreads: where the update run's requests run, one thread each.
//
// The dialog starts a request and never waits for it; the request reports
// only by posting to the dialog, exactly one result each. A request that
// ends with an exception has not posted its result: its on_failure then
// runs on the same thread and posts the failure result instead, so the
// dialog always hears back. Nothing escapes the thread (an exception of
// on_failure itself is dropped).
//
// ThreadWorkers keeps the threads so that the program can stop them in
// order when it ends: the run sets its shutting-down flag (every transfer
// then stops soon) and the destructor joins them, so no thread outlives the
// objects it uses.
//
// Owned by the program or test; Start on the dialog thread, JoinAll on the
// owner's thread.
#ifndef UPDATER_WORKER_THREADS_H_
#define UPDATER_WORKER_THREADS_H_

#include <functional>
#include <list>
#include <thread>

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace corvane {

class WorkerThreads {
 public:
  virtual ~WorkerThreads() = default;
  // Runs work on a thread of its own; returns at once. When work throws,
  // on_failure runs on that thread (it posts the work's failure result).
  virtual void Start(std::function<void()> work,
                     std::function<void()> on_failure) = 0;
};

// Runs work and, when it throws, on_failure; lets nothing escape. What a
// worker thread's entry point calls.
void RunWork(const std::function<void()>& work,
             const std::function<void()>& on_failure);

class ThreadWorkers : public WorkerThreads {
 public:
  ThreadWorkers() = default;
  ThreadWorkers(const ThreadWorkers&) = delete;
  ThreadWorkers& operator=(const ThreadWorkers&) = delete;
  ~ThreadWorkers() override { JoinAll(); }

  void Start(std::function<void()> work,
             std::function<void()> on_failure) override EXCLUDES(mutex_);
  // Waits for every thread started so far. Returns how many it joined.
  int JoinAll() EXCLUDES(mutex_);

 private:
  Mutex mutex_;
  std::list<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // UPDATER_WORKER_THREADS_H_
