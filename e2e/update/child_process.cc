/*
 * Starts a program in a process group of its own, with standard input from /dev/null, standard
 * output on a pipe and standard error in a file, then reads that output line by line and waits for
 * the exit, each wait bounded by a steady-clock deadline through poll. Once the program is reaped
 * its wait status is kept in status_, so running() and later waits use it instead of calling
 * waitpid again. RunToEnd chains Start, ReadLine until the output ends or the deadline passes, and
 * WaitExit, killing the group when the exit does not come in time.
 */
#include "e2e/update/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace corvane {
namespace {

// Milliseconds left until the deadline, for poll (0 when it has passed).
int MsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  // Capped at one hour so the count fits poll's int timeout.
  return left.count() > 60 * 60 * 1000 ? 60 * 60 * 1000
                                       : static_cast<int>(left.count());
}

// Waits until fd is readable; false at the deadline.
bool WaitReadable(int fd, Deadline deadline) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, MsLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    // EINTR loops back and recomputes the time left, so the deadline still holds.
    if (errno != EINTR) return false;
  }
}

// Copies this process's environment minus every name in changes, then appends the changed names
// that have a value, so an empty value removes a variable: with changes {HOME: "", TMPDIR: "/t"}
// both old entries go and only TMPDIR=/t is added.
std::vector<std::string> Environment(
    const std::map<std::string, std::string>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) out.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) out.push_back(name + "=" + value);
  }
  return out;
}

}  // namespace

Deadline DeadlineIn(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

ChildProcess::~ChildProcess() {
  if (running()) KillGroup();
  if (pidfd_ >= 0) close(pidfd_);
  if (out_fd_ >= 0) close(out_fd_);
}

bool ChildProcess::Start(const Options& options, std::string* error) {
  if (options.argv.empty()) {
    *error = "no program";
    return false;
  }
  // Everything the child needs is made before fork: the test may have
  // threads, and the child only calls async-signal-safe functions.
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = Environment(options.env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string err_path =
      options.stderr_file.empty() ? "/dev/null" : options.stderr_file;

  int out_pipe[2];
  int exec_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    close(out_pipe[0]);
    close(out_pipe[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::strerror(errno);
    for (int fd : {out_pipe[0], out_pipe[1], exec_pipe[0], exec_pipe[1]}) {
      close(fd);
    }
    return false;
  }
  if (pid == 0) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    // The child inherits the forking thread's signal mask; clearing it starts the program with no
    // signal blocked.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The exec pipe is close-on-exec: a successful execve closes it with nothing written, so the
    // parent reads end of file; any failed open, dup2 or execve writes its errno here instead.
    int code = errno;
    if (in >= 0 && err >= 0 && dup2(in, 0) == 0 && dup2(out_pipe[1], 1) == 1 &&
        dup2(err, 2) == 2) {
      execve(argv[0], argv.data(), envp.data());
      code = errno;
    }
    (void)!write(exec_pipe[1], &code, sizeof code);
    _exit(127);
  }
  setpgid(pid, pid);  // either side may run first
  close(out_pipe[1]);
  close(exec_pipe[1]);
  int code = 0;
  ssize_t n;
  do {
    // Blocks until the child has exec'd or exited, so Start only returns once it is known whether
    // the program runs.
    n = read(exec_pipe[0], &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  close(exec_pipe[0]);
  pid_ = pid;
  out_fd_ = out_pipe[0];
  // When this fails (-1), WaitExit has only non-blocking waitpid checks and gives up at once
  // instead of waiting for the deadline.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (n > 0) {
    *error = "cannot run " + options.argv[0] + ": " + std::strerror(code);
    // Reaps the child, which has left through _exit(127).
    WaitExit(DeadlineIn(10));
    return false;
  }
  return true;
}

std::optional<std::string> ChildProcess::ReadLine(Deadline deadline) {
  for (;;) {
    const size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    if (out_fd_ < 0 || !WaitReadable(out_fd_, deadline)) return std::nullopt;
    char buffer[4096];
    const ssize_t n = read(out_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // At end of output the pipe is closed; a last line without '\n' gets one added so the next
    // pass returns it, and later calls return nullopt.
    if (n <= 0) {
      close(out_fd_);
      out_fd_ = -1;
      if (buffered_.empty()) return std::nullopt;
      buffered_ += '\n';
      continue;
    }
    buffered_.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<int> ChildProcess::WaitExit(Deadline deadline) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
      return status_;
    }
    // A result of 0 means the program still runs, so the pidfd is waited on.
    if (done < 0 && errno != EINTR) return std::nullopt;
    // The pidfd becomes readable when the program ends.
    if (pidfd_ < 0 || !WaitReadable(pidfd_, deadline)) {
      // One last check catches an exit that came just at the deadline.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return status_;
      }
      return std::nullopt;
    }
  }
}

void ChildProcess::Signal(int signal) {
  if (running()) kill(pid_, signal);
}

void ChildProcess::KillGroup() {
  if (pid_ <= 0) return;
  // The negative pid reaches every process in the group; the blocking waitpid then reaps the
  // program, which SIGKILL has ended.
  kill(-pid_, SIGKILL);
  if (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = status;
  }
}

int RunToEnd(const ChildProcess::Options& options, Deadline deadline,
             std::string* out) {
  ChildProcess child;
  std::string error;
  if (!child.Start(options, &error)) return -1;
  out->clear();
  while (std::optional<std::string> line = child.ReadLine(deadline)) {
    *out += *line + "\n";
  }
  const std::optional<int> status = child.WaitExit(deadline);
  if (!status) {
    child.KillGroup();
    return -1;
  }
  // An end by a signal counts as -1, like a failed start or a timeout.
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

}  // namespace corvane
