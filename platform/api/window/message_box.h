// MessageBoxes: the small modal boxes with a text, a caption, buttons and an
// icon that ask or tell the user something.
//
// Show runs a modal loop of the window thread until the user answers (every
// other window's messages and timers go on meanwhile) and returns the
// answer: IDOK, IDCANCEL, IDYES, IDNO, IDRETRY ... (window_messages.h); 0
// when the box could not be shown.
//
// Threads: the window thread. Implementations: platform/window_model
// (answers scripted by the test, every box recorded), toolkit dialogs.
#ifndef PLATFORM_API_WINDOW_MESSAGE_BOX_H_
#define PLATFORM_API_WINDOW_MESSAGE_BOX_H_

#include <cstdint>
#include <string>

#include "platform/api/window/window_messages.h"
#include "platform/api/window/window_types.h"

namespace corvane {

enum class MessageBoxButtons {
  kOk,
  kOkCancel,
  kYesNo,
  kYesNoCancel,
  kRetryCancel,
  kAbortRetryIgnore,
};

enum class MessageBoxIcon {
  kNone,
  kInformation,
  kWarning,
  kError,
  kQuestion,
};

struct MessageBoxRequest {
  Hwnd owner;  // may be null
  std::u16string text;
  std::u16string caption;
  MessageBoxButtons buttons = MessageBoxButtons::kOk;
  MessageBoxIcon icon = MessageBoxIcon::kNone;
  bool topmost = false;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual int32_t Show(const MessageBoxRequest& request) = 0;
};

// The answer of a box closed without choosing (close box, Esc): Cancel when
// the box has it, else the only button's answer.
inline int32_t DismissAnswer(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::kOk:
      return IDOK;
    case MessageBoxButtons::kOkCancel:
      return IDCANCEL;
    case MessageBoxButtons::kYesNo:
      return IDNO;
    case MessageBoxButtons::kYesNoCancel:
      return IDCANCEL;
    case MessageBoxButtons::kRetryCancel:
      return IDCANCEL;
    case MessageBoxButtons::kAbortRetryIgnore:
      return IDABORT;
  }
  return 0;
}

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_MESSAGE_BOX_H_
