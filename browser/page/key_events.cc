/*
 * Builds the parameters of one browser key event from a posted keyboard message. Key messages get
 * their virtual key code plus DOM key and code names from NameOf, which writes the names of digits
 * and letters into caller-owned scratch strings. Character messages take wparam as one UTF-16 unit
 * and send it as UTF-8 text.
 */
#include "browser/page/key_events.h"

#include <string>

#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Borrowed pointers: they point at literals for fixed names and into the caller's scratch strings
// for digits and letters, so they last only as long as those strings.
struct KeyName {
  const char* key;
  const char* code;
};

// The DOM key and code of a virtual key; empty names when unknown.
KeyName NameOf(uint32_t vk, std::string* scratch_key,
               std::string* scratch_code) {
  // Fixed keys use the same text for key and code, except space, whose key is a single space and
  // whose code is "Space".
  switch (vk) {
    case 0x08:
      return {"Backspace", "Backspace"};
    case 0x09:
      return {"Tab", "Tab"};
    case kVkReturn:
      return {"Enter", "Enter"};
    case 0x1B:
      return {"Escape", "Escape"};
    case kVkSpace:
      return {" ", "Space"};
    case 0x25:
      return {"ArrowLeft", "ArrowLeft"};
    case 0x26:
      return {"ArrowUp", "ArrowUp"};
    case 0x27:
      return {"ArrowRight", "ArrowRight"};
    case 0x28:
      return {"ArrowDown", "ArrowDown"};
    case 0x2E:
      return {"Delete", "Delete"};
    default:
      break;
  }
  // Digits use the character itself as key: '7' gives key "7" and code "Digit7".
  if (vk >= '0' && vk <= '9') {
    *scratch_key = std::string(1, static_cast<char>(vk));
    *scratch_code = "Digit" + *scratch_key;
    return {scratch_key->c_str(), scratch_code->c_str()};
  }
  // Letters arrive as upper-case codes; the key is lower case and the code keeps the capital, so
  // 'A' gives key "a" and code "KeyA".
  if (vk >= 'A' && vk <= 'Z') {
    *scratch_key = std::string(1, static_cast<char>(vk - 'A' + 'a'));
    *scratch_code = std::string("Key") + static_cast<char>(vk);
    return {scratch_key->c_str(), scratch_code->c_str()};
  }
  // Unknown codes get empty names, which the caller leaves out of the event.
  return {"", ""};
}

}  // namespace

Json::Value KeyEventParams(const KeyMessage& message) {
  Json::Value params(Json::objectValue);
  switch (message.kind) {
    case KeyMessage::Kind::kKeyDown:
    case KeyMessage::Kind::kKeyUp: {
      params["type"] =
          message.kind == KeyMessage::Kind::kKeyDown ? "rawKeyDown" : "keyUp";
      params["windowsVirtualKeyCode"] = message.wparam;
      params["nativeVirtualKeyCode"] = message.wparam;
      // Declared before name because name may point into them.
      std::string key, code;
      const KeyName name = NameOf(message.wparam, &key, &code);
      if (*name.key) params["key"] = name.key;
      if (*name.code) params["code"] = name.code;
      // Bit 30 of lparam alone decides autoRepeat; 1 << 30 sets it, lparam 1 does not.
      if ((message.lparam >> 30) & 1) params["autoRepeat"] = true;
      break;
    }
    case KeyMessage::Kind::kChar: {
      params["type"] = "char";
      std::u16string text;
      // Return is sent as a carriage return with key "Enter"; any other character is its own key.
      if (message.wparam == kVkReturn) {
        text = u"\r";
      } else {
        // Only the low 16 bits of wparam survive the cast, so one message carries one UTF-16 unit.
        text.push_back(static_cast<char16_t>(message.wparam));
      }
      const std::string utf8 = ToUtf8(text);
      params["text"] = utf8;
      params["unmodifiedText"] = utf8;
      params["key"] = message.wparam == kVkReturn ? "Enter" : utf8;
      params["windowsVirtualKeyCode"] = message.wparam;
      break;
    }
  }
  return params;
}

}  // namespace corvane
