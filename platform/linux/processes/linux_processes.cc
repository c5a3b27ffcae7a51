/*
 * Lists, signals, waits on and launches processes through /proc and pidfds. A ProcessInfo is
 * pinned by pid plus the start time from /proc/<pid>/stat, so a reused pid is not taken for the
 * old process at check time. Where pidfd syscalls exist, Signal and WaitForExit open a pidfd and
 * then check its start time. Otherwise Signal uses kill and WaitForExit reads /proc every 10 ms.
 * Launch forks twice to detach the program and learns through a close-on-exec pipe whether exec
 * succeeded.
 */
#include "platform/linux/processes/linux_processes.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvane {
namespace {

// ProcPath(42, "exe") gives "/proc/42/exe".
std::string ProcPath(int64_t pid, const char* leaf) {
  return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// Field 22 of /proc/<pid>/stat (the start time in clock ticks); 0 when the
// process is gone. *zombie tells whether it has ended but is not reaped.
uint64_t StartTime(int64_t pid, bool* zombie = nullptr) {
  std::ifstream in(ProcPath(pid, "stat"));
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The command name (field 2) may hold spaces and ')'; fields after the
  // last ')' are plain.
  size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // After the last ')', the first field is field 3 (the state letter).
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  uint64_t start = 0;
  // A short line ends the loop early and leaves start at 0.
  for (int number = 3; number <= 22 && (fields >> field); ++number) {
    if (number == 3 && zombie != nullptr)
      *zombie = (field == "Z" || field == "X");
    if (number == 22) start = std::strtoull(field.c_str(), nullptr, 10);
  }
  return start;
}

int PidfdOpen(int64_t pid) {
#ifdef SYS_pidfd_open
  // A kernel lacking the call also sets ENOSYS, which OpenSame reports as -2.
  return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

int PidfdSendSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
  return static_cast<int>(
      syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Opens a pidfd for the process and checks it is still the same process.
// -1 when it is gone (or was replaced); -2 when pidfds are unavailable.
int OpenSame(const ProcessInfo& process) {
  int fd = PidfdOpen(process.pid);
  if (fd < 0) return errno == ENOSYS ? -2 : -1;
  // The pidfd refers to one process. When the start time matches after opening, signals sent
  // through it reach that process even if its pid is reused later.
  if (StartTime(process.pid) != process.start_time) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Signal(const ProcessInfo& process, int sig) {
  // pid 0 and negative pids would address process groups under kill, and the updater never signals
  // itself.
  if (process.pid <= 0 || process.pid == getpid()) return false;
  int fd = OpenSame(process);
  if (fd == -2) {
    // Without pidfds: check, then signal by id.
    if (StartTime(process.pid) != process.start_time) return false;
    return kill(static_cast<pid_t>(process.pid), sig) == 0;
  }
  if (fd < 0) return false;
  bool sent = PidfdSendSignal(fd, sig) == 0;
  close(fd);
  return sent;
}

bool IsGone(const ProcessInfo& process) {
  bool zombie = false;
  uint64_t start = StartTime(process.pid, &zombie);
  // Gone when the start time differs (0 once the /proc entry is missing) or the state is Z or X.
  return start != process.start_time || zombie;
}

}  // namespace

// Lists only processes whose /proc entry the effective user owns, excluding itself. The name is
// the base name of /proc/<pid>/exe. Entries whose link cannot be read are skipped.
bool LinuxProcesses::List(std::vector<ProcessInfo>* out) {
  out->clear();
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  const uid_t user = geteuid();
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    // The end check skips non-numeric entries such as "self".
    if (pid <= 0 || end == entry->d_name || *end != '\0' || pid == self) {
      continue;
    }
    struct stat st;
    if (fstatat(dirfd(proc), entry->d_name, &st, 0) != 0 || st.st_uid != user) {
      continue;
    }
    char target[4096];
    ssize_t n =
        readlink(ProcPath(pid, "exe").c_str(), target, sizeof(target) - 1);
    if (n <= 0) continue;
    std::string exe(target, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    // The kernel appends " (deleted)" once the executable is unlinked, for example after
    // ReplaceFile, so the suffix is stripped to keep the name.
    if (exe.size() > deleted.size() &&
        exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) ==
            0) {
      exe.resize(exe.size() - deleted.size());
    }
    ProcessInfo info;
    info.pid = pid;
    info.start_time = StartTime(pid);
    // The process ended between reading its link and reading stat.
    if (info.start_time == 0) continue;
    size_t slash = exe.find_last_of('/');
    info.executable_name =
        slash == std::string::npos ? exe : exe.substr(slash + 1);
    out->push_back(std::move(info));
  }
  closedir(proc);
  return true;
}

bool LinuxProcesses::Terminate(const ProcessInfo& process) {
  return Signal(process, SIGTERM);
}

bool LinuxProcesses::Kill(const ProcessInfo& process) {
  return Signal(process, SIGKILL);
}

std::vector<ProcessInfo> LinuxProcesses::WaitForExit(
    const std::vector<ProcessInfo>& processes, int64_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // steady_clock keeps wall-clock changes from moving the deadline.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<ProcessInfo> waiting;
  std::vector<pollfd> fds;
  bool polling = true;
  for (const ProcessInfo& process : processes) {
    int fd = OpenSame(process);
    if (fd == -1) continue;  // already gone
    if (fd == -2) {
      // A single missing pidfd switches the whole wait to /proc polling. waiting[i] pairs with
      // fds[i] only when every entry got a pidfd, and only that case polls.
      polling = false;
      waiting.push_back(process);
      continue;
    }
    waiting.push_back(process);
    fds.push_back({fd, POLLIN, 0});
  }
  if (polling) {
    // A pidfd turns readable when its process has ended.
    for (;;) {
      bool all = true;
      // With no pidfds, all stays true and the loop ends at once.
      for (pollfd& fd : fds) all = all && fd.revents != 0;
      if (all) break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - Clock::now())
                      .count();
      if (left <= 0) break;
      // Only pidfds not yet reported are polled. Results are copied back by descriptor number.
      std::vector<pollfd> open;
      for (pollfd& fd : fds) {
        if (fd.revents == 0) open.push_back(fd);
      }
      int ready = poll(open.data(), open.size(), static_cast<int>(left));
      // On EINTR the loop repeats with the time left recomputed.
      if (ready < 0 && errno != EINTR) break;
      for (const pollfd& done : open) {
        if (done.revents == 0) continue;
        for (pollfd& fd : fds) {
          if (fd.fd == done.fd) fd.revents = done.revents;
        }
      }
    }
    std::vector<ProcessInfo> running;
    for (size_t i = 0; i < fds.size(); ++i) {
      // A pidfd that never turned readable means the process still runs at the deadline.
      if (fds[i].revents == 0) running.push_back(waiting[i]);
      close(fds[i].fd);
    }
    return running;
  }
  for (pollfd& fd : fds) close(fd.fd);
  // Without pidfds: look at /proc every 10 ms.
  for (;;) {
    std::vector<ProcessInfo> running;
    for (const ProcessInfo& process : waiting) {
      if (!IsGone(process)) running.push_back(process);
    }
    // Returns once every process is gone or the deadline passed, listing those still alive.
    if (running.empty() || Clock::now() >= deadline) return running;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool LinuxProcesses::Launch(const std::string& path) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // The pointer is taken before fork, so the child needs no allocation.
  const char* program = path.c_str();
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    close(report[0]);
    // setsid gives a new session without a controlling terminal. The first child exits at once, so
    // the parent's waitpid returns promptly and the program is not the updater's child.
    setsid();
    pid_t grandchild = fork();
    // Exit status 1 tells the parent the second fork failed.
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    sigset_t none;
    sigemptyset(&none);
    // Clears the blocked-signal mask inherited from the updater.
    sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef SYS_close_range
    // The program gets none of the updater's other descriptors.
    syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    // stdin becomes /dev/null; stdout and stderr are inherited.
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      if (null_fd != STDIN_FILENO) close(null_fd);
    }
    execl(program, program, static_cast<char*>(nullptr));
    int error = errno;
    // Reached only when exec failed: the errno goes to the parent. On success, close-on-exec
    // closes report[1] without writing.
    ssize_t ignored = write(report[1], &error, sizeof(error));
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True only when the first child exited 0, meaning the second fork worked.
  bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The pipe closes without data when exec succeeded.
  int error = 0;
  ssize_t n;
  do {
    // Blocks until the grandchild execs or reports. 0 bytes (end of file) means exec succeeded;
    // sizeof(int) bytes carry the failure's errno.
    n = read(report[0], &error, sizeof(error));
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  return forked && n == 0;
}

}  // namespace corvane
