// WorkerThreads: where the update run's requests run, one thread each.
//
// The dialog starts a request and never waits for it; the request reports
// only by posting to the dialog. ThreadWorkers keeps the threads so that
// the program can stop them in order when it ends: the run sets its
// shutting-down flag (every transfer then stops soon) and the destructor
// joins them, so no thread outlives the objects it uses.
//
// Owned by the program or test; Start on the dialog thread, JoinAll on the
// owner's thread.
#ifndef UPDATER_WORKER_THREADS_H_
#define UPDATER_WORKER_THREADS_H_

#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace corvane {

class WorkerThreads {
 public:
  virtual ~WorkerThreads() = default;
  // Runs work on a thread of its own; returns at once.
  virtual void Start(std::function<void()> work) = 0;
};

class ThreadWorkers : public WorkerThreads {
 public:
  ThreadWorkers() = default;
  ThreadWorkers(const ThreadWorkers&) = delete;
  ThreadWorkers& operator=(const ThreadWorkers&) = delete;
  ~ThreadWorkers() override { JoinAll(); }

  void Start(std::function<void()> work) override;
  // Waits for every thread started so far. Returns how many it joined.
  int JoinAll();

 private:
  std::mutex mutex_;
  std::list<std::thread> threads_;
};

}  // namespace corvane

#endif  // UPDATER_WORKER_THREADS_H_
