// MemoryMessageBoxes: message boxes of the in-memory desktop. The test
// scripts the answers in advance (a queue); every box shown is recorded
// with its answer. A scripted answer may come after some time: the box then
// runs a modal loop for that long (virtual time), during which every other
// window's messages and timers go on, as under a real box. With no answer
// scripted, the box is dismissed (DismissAnswer) at once and the record
// says it was not scripted.
//
// Ownership: the test (through MemoryWindowSystem); the window manager must
// outlive it. Threads: the test's.
#ifndef PLATFORM_WINDOW_MODEL_MEMORY_MESSAGE_BOXES_H_
#define PLATFORM_WINDOW_MODEL_MEMORY_MESSAGE_BOXES_H_

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/api/window/message_box.h"
#include "platform/window_model/memory_window_manager.h"

namespace corvane {

class MemoryMessageBoxes : public MessageBoxes {
 public:
  struct Record {
    MessageBoxRequest request;
    int32_t answer = 0;
    bool scripted = false;
    int64_t shown_at_ms = 0;
    int64_t answered_at_ms = 0;
  };

  explicit MemoryMessageBoxes(MemoryWindowManager& windows)
      : windows_(windows) {}

  int32_t Show(const MessageBoxRequest& request) override;

  // --- Test controls ---
  // The next box shown is answered with `answer`, after `after_ms`.
  void QueueAnswer(int32_t answer, int64_t after_ms = 0);
  const std::vector<Record>& shown() const { return shown_; }
  size_t pending_answers() const { return answers_.size(); }

 private:
  struct Answer {
    int32_t answer;
    int64_t after_ms;
  };
  MemoryWindowManager& windows_;
  std::deque<Answer> answers_;
  std::vector<Record> shown_;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_MEMORY_MESSAGE_BOXES_H_
