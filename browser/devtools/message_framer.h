// MessageFramer: splits the byte stream of the DevTools pipe into messages.
// Each message is JSON text ended by one NUL byte; a read may end anywhere,
// also inside a UTF-8 sequence or between a message and its NUL, so the
// framer keeps the unfinished tail until the rest arrives.
//
// Ownership: the reader of the pipe owns one. Threads: one at a time.
#ifndef BROWSER_DEVTOOLS_MESSAGE_FRAMER_H_
#define BROWSER_DEVTOOLS_MESSAGE_FRAMER_H_

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class MessageFramer {
 public:
  // Adds the bytes of one read and returns every message they complete, in
  // order, without their NUL. An empty message (two NULs in a row) is
  // returned as an empty string.
  std::vector<std::string> Feed(std::string_view bytes);

  // Bytes received after the last complete message.
  size_t pending_bytes() const { return partial_.size(); }

 private:
  std::string partial_;
};

// The bytes that put `json` on the pipe: the text and its NUL.
std::string FrameMessage(std::string_view json);

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_MESSAGE_FRAMER_H_
