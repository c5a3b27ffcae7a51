/*
 * Reads a descriptor on a worker thread, splits the bytes into lines at '\n' for on_line_, and
 * calls on_end_ once at end of input or on a read error. A self-pipe lets Stop wake the thread's
 * poll without touching the watched descriptor. Stop closes both pipe ends after joining the
 * thread.
 */
#include "tools/renovo/line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvane {

LineReader::LineReader(int fd, std::function<void(std::string)> on_line,
                       std::function<void()> on_end)
    : fd_(fd), on_line_(std::move(on_line)), on_end_(std::move(on_end)) {}

bool LineReader::Start() {
  // The pipe is made before the thread starts, so Run never polls a descriptor of -1.
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void LineReader::Stop() {
  if (thread_.joinable()) {
    char c = 0;
    (void)!write(stop_pipe_[1], &c, 1);
    thread_.join();
  }
  for (int& fd : stop_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void LineReader::Run() {
  std::string pending;
  char buffer[1024];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    // The stop is checked before the input, so it wins even when data is waiting; a partial line
    // is dropped and on_end_ is not called.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      // A last line with no newline is still delivered, for example "y" at end of input.
      if (!pending.empty()) on_line_(pending);
      on_end_();
      return;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      on_line_(pending.substr(0, end));
      // end + 1 also removes the '\n'; "a\nb" sends "a" and leaves "b" pending.
      pending.erase(0, end + 1);
    }
  }
}

}  // namespace corvane
