// The keyboard messages a window message posted to a browser's document
// window stands for (WM_KEYDOWN, WM_CHAR, WM_KEYUP), as the browser passes
// them to its page, and the character message the message loop's
// translation step adds after a key-down of a character key (a posted
// key-down of Enter reaches the page as keydown and keypress, as a person's
// key press does).
//
// Pure functions, any thread; DeliverPostedKey on the browser's thread.
#ifndef PLATFORM_API_PAGE_POSTED_KEYS_H_
#define PLATFORM_API_PAGE_POSTED_KEYS_H_

#include <cstdint>
#include <optional>

#include "platform/api/page/page_types.h"
#include "platform/api/page/web_browser.h"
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

// The character message the translation step makes from key (a key-down
// with no modifier held): Enter gives "\r", Space " ", a digit key its
// digit, a letter key its small letter; nullopt for any other message or
// key (keys whose character a browser does not type, such as backspace,
// tab and escape, give none). It carries the key-down's lparam.
inline std::optional<KeyMessage> TranslatedCharOf(const KeyMessage& key) {
  if (key.kind != KeyMessage::Kind::kKeyDown) return std::nullopt;
  const uint32_t vk = key.wparam;
  uint32_t character = 0;
  if (vk == kVkReturn || vk == kVkSpace || (vk >= '0' && vk <= '9')) {
    character = vk;
  } else if (vk >= 'A' && vk <= 'Z') {
    character = vk - 'A' + 'a';
  } else {
    return std::nullopt;
  }
  return KeyMessage{KeyMessage::Kind::kChar, character, key.lparam};
}

// Hands a message posted to the document window to browser's page: the
// key message and, after a key-down of a character key, its character.
// False (nothing posted) when the message is no keyboard message.
inline bool DeliverPostedKey(IWebBrowser* browser, const Message& message) {
  const std::optional<KeyMessage> key = KeyMessageOf(message);
  if (!key) return false;
  if (!browser) return true;
  browser->PostKeyMessage(*key);
  if (const std::optional<KeyMessage> character = TranslatedCharOf(*key)) {
    browser->PostKeyMessage(*character);
  }
  return true;
}

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_POSTED_KEYS_H_
