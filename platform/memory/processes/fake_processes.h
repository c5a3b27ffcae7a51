// FakeProcesses: Processes for tests of the updater's logic.
//
// The test adds processes; each can ignore SIGTERM (it then needs SIGKILL)
// or refuse every signal (another user's process). A process that ends
// runs its on_end action (for example letting its file locks go in
// MemoryFiles). Signals, waits and launches are recorded in order.
//
// Owned by one test; all members lock an internal mutex.
#ifndef PLATFORM_MEMORY_PROCESSES_FAKE_PROCESSES_H_
#define PLATFORM_MEMORY_PROCESSES_FAKE_PROCESSES_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/api/processes.h"

namespace corvane {

class FakeProcesses : public Processes {
 public:
  struct Options {
    bool ignores_terminate = false;  // stays after SIGTERM
    bool refuses_signals = false;    // every signal fails
    std::function<void()> on_end;    // runs once when it ends
  };

  // Adds a running process and returns its id.
  int64_t Add(std::string executable_name, Options options);
  int64_t Add(std::string executable_name) {
    return Add(std::move(executable_name), Options());
  }
  bool IsRunning(int64_t pid);
  void FailList(bool fail);
  void FailLaunch(bool fail);

  // "TERM <pid>", "KILL <pid>", "WAIT <pid>,<pid> <ms>", in order.
  std::vector<std::string> Log();
  std::vector<std::string> Launched();

  bool List(std::vector<ProcessInfo>* out) override;
  bool Terminate(const ProcessInfo& process) override;
  bool Kill(const ProcessInfo& process) override;
  std::vector<ProcessInfo> WaitForExit(
      const std::vector<ProcessInfo>& processes, int64_t timeout_ms) override;
  bool Launch(const std::string& path) override;

 private:
  struct Process {
    ProcessInfo info;
    Options options;
    bool running = true;
  };
  // Finds a running process with the same id and start time.
  Process* FindLocked(const ProcessInfo& info) REQUIRES(mutex_);
  // Marks the process ended and runs its on_end with the lock released.
  void EndLocked(Process& process) REQUIRES(mutex_);

  Mutex mutex_;
  std::map<int64_t, Process> processes_ GUARDED_BY(mutex_);
  int64_t next_pid_ GUARDED_BY(mutex_) = 1000;
  bool fail_list_ GUARDED_BY(mutex_) = false;
  bool fail_launch_ GUARDED_BY(mutex_) = false;
  std::vector<std::string> log_ GUARDED_BY(mutex_);
  std::vector<std::string> launched_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_PROCESSES_FAKE_PROCESSES_H_
