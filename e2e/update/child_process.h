// ChildProcess: a program the end-to-end test starts and watches, with
// waits that end on the event they wait for (a line on the program's
// output, the program's exit) or at a deadline, never on a timer alone.
//
// The child runs in a process group of its own, so whatever it starts
// (Chromium below the browser host) can be ended with it. Its standard
// input is /dev/null; standard output is a pipe read with ReadLine;
// standard error goes to a file.
//
// Owned by one test and used on its thread. Destroying a child that is
// still running ends its group (SIGKILL) and reaps it.
#ifndef E2E_UPDATE_CHILD_PROCESS_H_
#define E2E_UPDATE_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

using Deadline = std::chrono::steady_clock::time_point;

// now + seconds.
Deadline DeadlineIn(int seconds);

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> argv;  // argv[0] is the program's path
    // Set (or, with an empty value, removed) on top of this process's
    // environment.
    std::map<std::string, std::string> env;
    std::string stderr_file;  // empty: /dev/null
  };

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program. False with *error when it cannot be started (also
  // when exec fails).
  bool Start(const Options& options, std::string* error);

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !status_; }

  // The next line of standard output (without its '\n'), or nullopt at the
  // end of the output or at the deadline.
  std::optional<std::string> ReadLine(Deadline deadline);

  // Waits for the program to end; its wait status, or nullopt at the
  // deadline (the program keeps running).
  std::optional<int> WaitExit(Deadline deadline);

  // Sends a signal to the program (not to its group).
  void Signal(int signal);
  // SIGKILL to the whole group, then reaps the program.
  void KillGroup();

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int out_fd_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

// Runs a program to its end (at most until the deadline, then it is
// killed). Its exit code, or -1 when it did not start, was killed or timed
// out; *out gets its standard output.
int RunToEnd(const ChildProcess::Options& options, Deadline deadline,
             std::string* out);

}  // namespace corvane

#endif  // E2E_UPDATE_CHILD_PROCESS_H_
