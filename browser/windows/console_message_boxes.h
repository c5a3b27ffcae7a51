// ConsoleMessageBoxes: the message boxes of a browser host without a
// screen (headless). Each box is written to the log as one line — caption,
// text and buttons — and answered at once with its default button (the
// first one, as a box shows it focused): OK, Yes, Retry or Abort.
//
// Ownership: the window system; the stream outlives it. Threads: the
// window thread (one line is written with one call).
#ifndef BROWSER_WINDOWS_CONSOLE_MESSAGE_BOXES_H_
#define BROWSER_WINDOWS_CONSOLE_MESSAGE_BOXES_H_

#include <ostream>
#include <string>

#include "platform/api/window/message_box.h"

namespace corvane {

// The answer of a box's default (first) button.
int32_t DefaultAnswer(MessageBoxButtons buttons);
// "OK", "Cancel", "Yes" ... for an answer; "?" for an unknown one.
const char* AnswerName(int32_t answer);
// The log line of a box and its answer, without the line end:
//   message box "Caption": Text [OK/Cancel] -> OK
std::string MessageBoxLine(const MessageBoxRequest& request, int32_t answer);

class ConsoleMessageBoxes : public MessageBoxes {
 public:
  explicit ConsoleMessageBoxes(std::ostream& log) : log_(log) {}
  int32_t Show(const MessageBoxRequest& request) override;

 private:
  std::ostream& log_;
};

}  // namespace corvane

#endif  // BROWSER_WINDOWS_CONSOLE_MESSAGE_BOXES_H_
