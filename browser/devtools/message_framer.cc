/*
 * Splits a NUL-terminated stream into messages and keeps the bytes after the last NUL of each read
 * in partial_ for the next read. FrameMessage writes that same framing for sending.
 */
#include "browser/devtools/message_framer.h"

namespace corvane {

std::vector<std::string> MessageFramer::Feed(std::string_view bytes) {
  std::vector<std::string> messages;
  size_t start = 0;
  for (;;) {
    const size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) break;
    // The message is copied straight from the read when nothing is carried over; otherwise the
    // carried bytes are completed, moved out and cleared for reuse.
    if (partial_.empty()) {
      messages.emplace_back(bytes.substr(start, end - start));
    } else {
      partial_.append(bytes.substr(start, end - start));
      messages.push_back(std::move(partial_));
      partial_.clear();
    }
    start = end + 1;
  }
  partial_.append(bytes.substr(start));
  return messages;
}

std::string FrameMessage(std::string_view json) {
  std::string framed;
  framed.reserve(json.size() + 1);
  framed.append(json);
  framed.push_back('\0');
  return framed;
}

}  // namespace corvane
