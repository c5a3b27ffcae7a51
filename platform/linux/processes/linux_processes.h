// LinuxProcesses: Processes through /proc, pidfds and signals.
//
// List reads /proc: the processes whose /proc entry belongs to the
// effective user, named by the file name of /proc/<pid>/exe (a process
// whose executable cannot be read, such as a kernel thread or a zombie, is
// left out). A process is signalled through a pidfd after its start time
// (field 22 of /proc/<pid>/stat) was checked, so a reused id is never hit;
// WaitForExit polls pidfds. Launch double-forks into a new session, with
// standard input from /dev/null and no other inherited descriptors beyond
// the standard three, and reports whether exec succeeded.
//
// Stateless; any thread.
#ifndef PLATFORM_LINUX_PROCESSES_LINUX_PROCESSES_H_
#define PLATFORM_LINUX_PROCESSES_LINUX_PROCESSES_H_

#include "platform/api/processes.h"

namespace corvane {

class LinuxProcesses : public Processes {
 public:
  bool List(std::vector<ProcessInfo>* out) override;
  bool Terminate(const ProcessInfo& process) override;
  bool Kill(const ProcessInfo& process) override;
  std::vector<ProcessInfo> WaitForExit(
      const std::vector<ProcessInfo>& processes, int64_t timeout_ms) override;
  bool Launch(const std::string& path) override;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_PROCESSES_LINUX_PROCESSES_H_
