// LineReader: reads lines from a file descriptor (standard input) on a
// thread of its own and hands each to a callback, then tells the end of
// the input. Stop() ends the thread early without waiting for input.
//
// Owned by the program's main thread; the callbacks run on the reader's
// thread (they post to the dialog thread).
#ifndef TOOLS_RENOVO_LINE_READER_H_
#define TOOLS_RENOVO_LINE_READER_H_

#include <functional>
#include <string>
#include <thread>

namespace corvane {

class LineReader {
 public:
  LineReader(int fd, std::function<void(std::string)> on_line,
             std::function<void()> on_end);
  ~LineReader() { Stop(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Starts reading. False when the thread cannot be made ready.
  bool Start();
  // Stops the thread and waits for it.
  void Stop();

 private:
  void Run();

  int fd_;
  int stop_pipe_[2] = {-1, -1};
  std::function<void(std::string)> on_line_;
  std::function<void()> on_end_;
  std::thread thread_;
};

}  // namespace corvane

#endif  // TOOLS_RENOVO_LINE_READER_H_
