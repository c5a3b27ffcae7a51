/*
 * Shows a message box by taking the next scripted answer from the front of the queue, or the
 * button set's dismiss answer when the queue is empty. Each box is appended to the record list
 * with its answer and with the times it was shown and answered on the loop's clock.
 */
#include "platform/window_model/memory_message_boxes.h"

#include <memory>

namespace corvane {

void MemoryMessageBoxes::QueueAnswer(int32_t answer, int64_t after_ms) {
  answers_.push_back(Answer{answer, after_ms});
}

int32_t MemoryMessageBoxes::Show(const MessageBoxRequest& request) {
  Record record;
  record.request = request;
  record.shown_at_ms = windows_.loop().clock().NowMs();
  Answer answer{DismissAnswer(request.buttons), 0};
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
    record.scripted = true;
  }
  if (answer.after_ms > 0) {
    // The box is up: its owner is disabled and the thread keeps pumping.
    const Hwnd owner = request.owner;
    const bool disable_owner = windows_.IsWindowEnabled(owner);
    if (disable_owner) windows_.EnableWindow(owner, false);
    auto answered = std::make_shared<bool>(false);
    windows_.loop().PostDelayedTask(answer.after_ms,
                                    [answered] { *answered = true; });
    // Show blocks here until the delayed task, due after_ms later on the loop's clock, sets the
    // flag. The flag is held through a shared pointer so the task can own it by value. The owner
    // is re-enabled only if it was enabled before and still exists.
    windows_.RunModalLoop([answered] { return *answered; });
    if (disable_owner && windows_.IsWindow(owner)) {
      windows_.EnableWindow(owner, true);
    }
  }
  record.answer = answer.answer;
  record.answered_at_ms = windows_.loop().clock().NowMs();
  shown_.push_back(record);
  return answer.answer;
}

}  // namespace corvane
