// The keyboard message a window message posted to a browser's document
// window stands for (WM_KEYDOWN, WM_CHAR, WM_KEYUP), as the browser passes
// it to its page; nullopt for any other message.
//
// Pure function; any thread.
#ifndef PLATFORM_API_PAGE_POSTED_KEYS_H_
#define PLATFORM_API_PAGE_POSTED_KEYS_H_

#include <cstdint>
#include <optional>

#include "platform/api/page/page_types.h"
#include "platform/api/window/window_messages.h"
#include "platform/api/window/window_types.h"

namespace corvane {

inline std::optional<KeyMessage> KeyMessageOf(const Message& message) {
  KeyMessage key;
  switch (message.message) {
    case WM_KEYDOWN:
      key.kind = KeyMessage::Kind::kKeyDown;
      break;
    case WM_CHAR:
      key.kind = KeyMessage::Kind::kChar;
      break;
    case WM_KEYUP:
      key.kind = KeyMessage::Kind::kKeyUp;
      break;
    default:
      return std::nullopt;
  }
  key.wparam = static_cast<uint32_t>(message.wparam);
  key.lparam = static_cast<uint32_t>(message.lparam);
  return key;
}

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_POSTED_KEYS_H_
