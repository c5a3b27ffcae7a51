/*
 * Builds Chromium's command line and starts it with posix_spawn, wired to two pipes for the
 * DevTools pipe transport; it also reaps the child. Launch makes both pipes close-on-exec and
 * moves every end to a descriptor of 10 or above. The spawn then places only the child's ends on 3
 * and 4. The host keeps the command write end and the reply read end until the Release calls hand
 * them over. The destructor closes whatever is still held and reaps the child, killing it if it
 * does not end in time.
 */
#include "browser/devtools/chromium_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane {
namespace {

// The child's ends are copied onto 3 and 4; with every pipe end at 10 or above, no end is itself 3
// or 4, so one dup2 action cannot overwrite another end before that end is copied.
constexpr int kLowestHostFd = 10;

// Moves fd to the lowest free descriptor >= 10, keeping close-on-exec.
int MoveHigh(int fd) {
  if (fd >= kLowestHostFd) return fd;
  // F_DUPFD_CLOEXEC takes the lowest free descriptor at or above 10 with close-on-exec set; the
  // low original is closed either way, and errno is saved around close so a failed dup still
  // reports its own error with -1.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestHostFd);
  const int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string ErrnoText(const char* what, int error) {
  return std::string(what) + ": " + strerror(error);
}

}  // namespace

std::vector<std::string> ChromiumArguments(const ChromiumOptions& options,
                                           bool as_root) {
  std::vector<std::string> args = {options.binary};
  if (options.headless) args.push_back("--headless");
  for (const char* flag :
       {"--disable-gpu", "--disable-quic", "--no-first-run",
        "--no-default-browser-check", "--disable-background-networking",
        "--disable-component-update", "--disable-sync",
        "--remote-debugging-pipe",
        // Keeps Chromium's warning bar about unusual flags (such as
        // --host-resolver-rules) off the pages people see.
        "--test-type"}) {
    args.push_back(flag);
  }
  if (as_root) args.push_back("--no-sandbox");
  if (!options.user_data_dir.empty()) {
    args.push_back("--user-data-dir=" + options.user_data_dir);
  }
  if (!options.host_resolver_rules.empty()) {
    args.push_back("--host-resolver-rules=" + options.host_resolver_rules);
  }
  for (const std::string& flag : options.extra_flags) {
    if (!flag.empty()) args.push_back(flag);
  }
  if (!options.first_url.empty()) args.push_back(options.first_url);
  return args;
}

std::unique_ptr<ChromiumProcess> ChromiumProcess::Launch(
    const ChromiumOptions& options, std::string* error) {
  struct sigaction old_action;
  // Only a default disposition is changed; a handler or ignore the program set already is left as
  // it is.
  if (sigaction(SIGPIPE, nullptr, &old_action) == 0 &&
      old_action.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
  // Checking the binary before the pipes means a missing or non-executable binary costs no
  // descriptors.
  if (access(options.binary.c_str(), X_OK) != 0) {
    *error = ErrnoText(("cannot run " + options.binary).c_str(), errno);
    return nullptr;
  }

  // commands: host writes commands[1], the child reads it as fd 3.
  // replies: the child writes fd 4 (replies[1]), the host reads replies[0].
  int commands[2] = {-1, -1};
  int replies[2] = {-1, -1};
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) {
    *error = ErrnoText("pipe", errno);
    for (int& fd : commands) CloseFd(fd);
    for (int& fd : replies) CloseFd(fd);
    return nullptr;
  }
  for (int* fd : {&commands[0], &commands[1], &replies[0], &replies[1]}) {
    *fd = MoveHigh(*fd);
  }
  // A failed MoveHigh leaves -1 with its original already closed; CloseFd skips the -1 ends and
  // closes the rest.
  if (commands[0] < 0 || commands[1] < 0 || replies[0] < 0 || replies[1] < 0) {
    *error = ErrnoText("moving the pipe descriptors", errno);
    for (int& fd : commands) CloseFd(fd);
    for (int& fd : replies) CloseFd(fd);
    return nullptr;
  }

  const std::vector<std::string> args =
      ChromiumArguments(options, geteuid() == 0);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies 3 and 4 in the child; the
  // originals (>= 10) are closed by exec.
  posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
  posix_spawn_file_actions_adddup2(&actions, replies[1], 4);
  const std::string log =
      options.log_file.empty() ? std::string("/dev/null") : options.log_file;
  // The actions run in order in the child: standard input from /dev/null, standard output to the
  // log (appended, created with mode 0600), then standard error as a copy of the new standard
  // output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling, whatever this process
  // ignores (SIGPIPE above).
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Nor does it inherit signals this thread blocks (a program that waits
  // for SIGINT with sigwait blocks it everywhere).
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int spawn_error =
      posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends are closed in the host whether or not the spawn worked, so once Chromium
  // exits no writer is left and the reply read end sees end of file.
  CloseFd(commands[0]);
  CloseFd(replies[1]);
  if (spawn_error != 0) {
    *error = ErrnoText(("cannot start " + options.binary).c_str(), spawn_error);
    CloseFd(commands[1]);
    CloseFd(replies[0]);
    return nullptr;
  }

  std::unique_ptr<ChromiumProcess> process(new ChromiumProcess());
  process->pid_ = pid;
  // When pidfd_open fails, pidfd_ stays -1 and Wait skips both poll and kill, blocking in waitpid
  // until the child ends.
  process->pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  process->command_fd_ = commands[1];
  process->reply_fd_ = replies[0];
  return process;
}

ChromiumProcess::~ChromiumProcess() {
  CloseCommandPipe();
  CloseFd(reply_fd_);
  Wait();
  CloseFd(pidfd_);
}

int ChromiumProcess::ReleaseCommandFd() {
  const int fd = command_fd_;
  command_fd_ = -1;
  return fd;
}

int ChromiumProcess::ReleaseReplyFd() {
  const int fd = reply_fd_;
  reply_fd_ = -1;
  return fd;
}

void ChromiumProcess::CloseCommandPipe() { CloseFd(command_fd_); }

int ChromiumProcess::Wait(int64_t timeout_ms) {
  // A child already reaped, or a process never started, gets the saved status back.
  if (reaped_ || pid_ <= 0) return status_;
  bool ended = false;
  if (pidfd_ >= 0) {
    pollfd entry = {pidfd_, POLLIN, 0};
    int ready;
    do {
      // The pidfd turns readable when the child ends, and poll returns 0 at the timeout; a retry
      // after EINTR starts the full timeout again.
      ready = poll(&entry, 1, static_cast<int>(timeout_ms));
    } while (ready < 0 && errno == EINTR);
    ended = ready > 0;
  }
  // Killed only when there is a pidfd and it did not show the end in time; waitpid below then
  // reaps it in both cases.
  if (!ended && pidfd_ >= 0) kill(pid_, SIGKILL);
  pid_t result;
  do {
    result = waitpid(pid_, &status_, 0);
  } while (result < 0 && errno == EINTR);
  reaped_ = true;
  return status_;
}

}  // namespace corvane
