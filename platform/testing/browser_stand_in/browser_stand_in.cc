/*
 * Starts a child that may take a shared flock on a file and then execs a private copy of sleep,
 * reporting any failure back through a close-on-exec pipe. The parent reads that pipe: zero bytes
 * means the exec happened, anything else carries the child's errno. Reap waits for the child, and
 * the reaped_ flag keeps a second wait from following a successful one.
 */
#include "platform/testing/browser_stand_in/browser_stand_in.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace corvane {
namespace {

bool CopyProgram(const std::string& from, const std::string& to) {
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    out << in.rdbuf();
    if (!out) return false;
  }
  // The copy must be executable for execl to run it.
  return chmod(to.c_str(), 0755) == 0;
}

}  // namespace

std::unique_ptr<BrowserStandIn> BrowserStandIn::Start(const Options& options,
                                                      std::string* error) {
  std::string program = options.folder + "/" + options.name;
  const char* sleep =
      access("/bin/sleep", X_OK) == 0 ? "/bin/sleep" : "/usr/bin/sleep";
  if (!CopyProgram(sleep, program)) {
    *error = "cannot copy " + std::string(sleep);
    return nullptr;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = "pipe";
    return nullptr;
  }
  // Between fork and exec the child uses only these prepared pointers and flags.
  const char* path = program.c_str();
  const char* library = options.locked_library.c_str();
  bool lock = !options.locked_library.empty();
  bool ignore = options.ignores_terminate;
  pid_t pid = fork();
  if (pid < 0) {
    *error = "fork";
    return nullptr;
  }
  if (pid == 0) {
    close(report[0]);
    int code = 0;
    if (lock) {
      // Not close-on-exec: the lock must stay held by the program.
      int fd = open(library, O_RDONLY);
      // Falls back to EIO when errno is zero, so strerror in the parent names a real error.
      if (fd < 0 || flock(fd, LOCK_SH) != 0) code = errno ? errno : EIO;
    }
    if (code == 0) {
      if (ignore) signal(SIGTERM, SIG_IGN);  // kept across exec
      // The argument 300 keeps sleep running for 300 seconds unless it is killed; on success the
      // pipe's write end closes with the exec and the parent reads end of file.
      execl(path, path, "300", static_cast<char*>(nullptr));
      code = errno;
    }
    ssize_t ignored = write(report[1], &code, sizeof(code));
    (void)ignored;
    // _exit skips atexit handlers and the stdio buffers copied from the parent.
    _exit(127);
  }
  close(report[1]);
  int code = 0;
  ssize_t n;
  // Retried on EINTR; blocks until the child execs (n is 0) or writes its errno (n above 0), and a
  // negative n is also taken as failure.
  do {
    n = read(report[0], &code, sizeof(code));
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  std::unique_ptr<BrowserStandIn> child(new BrowserStandIn(pid));
  if (n != 0) {
    *error = std::string("child failed: ") + strerror(code);
    return nullptr;  // the destructor reaps it
  }
  return child;
}

BrowserStandIn::~BrowserStandIn() {
  if (reaped_) return;
  // SIGKILL cannot be ignored, so it ends the child even when ignores_terminate made it ignore
  // SIGTERM.
  kill(pid_, SIGKILL);
  Reap();
}

int BrowserStandIn::Reap() {
  if (reaped_) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  reaped_ = true;
  // A normal exit gives 0 whatever the exit code was.
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace corvane
