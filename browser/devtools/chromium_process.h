// ChromiumProcess: one running Chromium started with
// --remote-debugging-pipe, and the host's two ends of its pipes.
//
// Launch creates both pipes close-on-exec, moves the host's and the child's
// ends to descriptors >= 10 and lets posix_spawn put the child's ends on
// its descriptors 3 (commands in) and 4 (replies out) in the child only, so
// no copy of the host's ends leaks into Chromium or any other child.
// Closing the command end (CloseCommandPipe) makes Chromium end itself.
//
// Ownership: the browser object owns it. Threads: Launch and the
// destructor on one thread; the descriptors are handed to the connection,
// which uses them from its threads.
#ifndef BROWSER_DEVTOOLS_CHROMIUM_PROCESS_H_
#define BROWSER_DEVTOOLS_CHROMIUM_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

struct ChromiumOptions {
  // The Chromium binary.
  std::string binary = "/usr/lib/chromium/chromium";
  bool headless = true;
  // The profile folder; it must exist. The caller makes a fresh one.
  std::string user_data_dir;
  // Passed as --host-resolver-rules when not empty ("MAP *.example
  // 127.0.0.1:8080").
  std::string host_resolver_rules;
  // More command-line flags, each one argument.
  std::vector<std::string> extra_flags;
  // Where Chromium's standard output and error go; empty: /dev/null.
  std::string log_file;
  // The page of the first tab.
  std::string first_url = "about:blank";
};

// The full argument list (argv[0] included) Launch uses for `options`;
// --no-sandbox is added only when `as_root`.
std::vector<std::string> ChromiumArguments(const ChromiumOptions& options,
                                           bool as_root);

class ChromiumProcess {
 public:
  // Starts Chromium. nullptr with *error set when it could not be started
  // (no binary, no pipes). Ignores SIGPIPE in this process if it was at its
  // default, so a write to a pipe whose reader died fails with EPIPE rather
  // than ending the program.
  static std::unique_ptr<ChromiumProcess> Launch(const ChromiumOptions& options,
                                                 std::string* error);

  // Closes what is still open, then waits for the child: up to
  // kExitWaitMs for it to end by itself, then it is killed. No polling.
  ~ChromiumProcess();
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The host's ends: write commands to command_fd(), read replies and
  // events from reply_fd(). Owned by this object until Release* is called.
  int command_fd() const { return command_fd_; }
  int reply_fd() const { return reply_fd_; }
  // Hands the descriptor over to the caller, who closes it.
  int ReleaseCommandFd();
  int ReleaseReplyFd();

  // Closes the command end (if still held): Chromium sees the end of its
  // input and quits.
  void CloseCommandPipe();
  // Waits for the child to end, up to timeout_ms (then kills it); returns
  // its wait status. Called again, returns the status it got before.
  int Wait(int64_t timeout_ms = kExitWaitMs);
  bool exited() const { return reaped_; }

  static constexpr int64_t kExitWaitMs = 5000;

 private:
  ChromiumProcess() = default;

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int command_fd_ = -1;
  int reply_fd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_CHROMIUM_PROCESS_H_
