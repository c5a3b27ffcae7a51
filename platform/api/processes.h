// Processes: finding, ending and starting processes of this user.
//
// A process is named by its id together with its start time, so a process
// that ended and whose id was given to a new one is never signalled by
// mistake. Ending is asynchronous: Terminate and Kill send the request and
// return; WaitForExit waits (up to a bound) for the processes to be gone.
//
// Implementations: platform/linux/processes (/proc and signals) and
// platform/memory/processes (FakeProcesses, for tests). Threads: one object
// may be used from any thread; the updater uses it on its dialog thread.
#ifndef PLATFORM_API_PROCESSES_H_
#define PLATFORM_API_PROCESSES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct ProcessInfo {
  int64_t pid = 0;
  uint64_t start_time = 0;  // opaque; tells apart two uses of one pid
  // File name (no folder) of the process's executable.
  std::string executable_name;
};

class Processes {
 public:
  virtual ~Processes() = default;

  // The running processes of the calling user, without the caller itself
  // and without processes whose executable cannot be read (kernel threads,
  // processes that are ending). False when the list cannot be taken.
  virtual bool List(std::vector<ProcessInfo>* out) = 0;

  // Asks the process to end (SIGTERM). False when it is already gone or may
  // not be signalled.
  virtual bool Terminate(const ProcessInfo& process) = 0;
  // Ends the process at once (SIGKILL). False as for Terminate.
  virtual bool Kill(const ProcessInfo& process) = 0;

  // Waits until every process of processes has ended, at most timeout_ms.
  // Returns the ones still running then (empty when all are gone).
  virtual std::vector<ProcessInfo> WaitForExit(
      const std::vector<ProcessInfo>& processes, int64_t timeout_ms) = 0;

  // Starts the program at path without arguments, detached from the caller
  // (its own session, not waited for). True when the program was started.
  virtual bool Launch(const std::string& path) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_PROCESSES_H_
