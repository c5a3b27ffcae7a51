/*
 * Tests KeyEventParams against a table of key-down, key-up and character messages, checking type,
 * key, code and text, and then the repeat bit. It then tests TranslatedCharOf, which yields the
 * character message a key-down of a character key would be followed by and nothing for any other
 * message.
 */
#include "browser/page/key_events.h"

#include <gtest/gtest.h>

#include "platform/api/page/posted_keys.h"

namespace corvane {
namespace {

TEST(KeyEventParamsTest, MapsPostedMessagesToBrowserKeyEvents) {
  // Expected members per message; comparing through get with an empty default lets one column
  // cover both a missing member and its text.
  static const struct {
    KeyMessage message;
    const char* type;
    const char* key;   // "" when absent
    const char* code;  // "" when absent
    const char* text;  // "" when absent
  } kCases[] = {
      {{KeyMessage::Kind::kKeyDown, kVkReturn, 0},
       "rawKeyDown",
       "Enter",
       "Enter",
       ""},
      {{KeyMessage::Kind::kChar, kVkReturn, 0}, "char", "Enter", "", "\r"},
      {{KeyMessage::Kind::kKeyUp, kVkReturn, 0}, "keyUp", "Enter", "Enter", ""},
      {{KeyMessage::Kind::kKeyDown, kVkSpace, 0},
       "rawKeyDown",
       " ",
       "Space",
       ""},
      {{KeyMessage::Kind::kKeyDown, 'A', 0}, "rawKeyDown", "a", "KeyA", ""},
      {{KeyMessage::Kind::kKeyUp, '7', 0}, "keyUp", "7", "Digit7", ""},
      {{KeyMessage::Kind::kKeyDown, 0xE5, 0}, "rawKeyDown", "", "", ""},
      {{KeyMessage::Kind::kChar, 'x', 0}, "char", "x", "", "x"},
      // A Hangul syllable typed as one character message.
      {{KeyMessage::Kind::kChar, 0xD55C, 0},
       "char",
       "\xED\x95\x9C",
       "",
       "\xED\x95\x9C"},
  };
  // The trace prints wparam, which tells the rows apart.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message.wparam);
    const Json::Value params = KeyEventParams(c.message);
    EXPECT_EQ(params["type"].asString(), c.type);
    EXPECT_EQ(params.get("key", "").asString(), c.key);
    EXPECT_EQ(params.get("code", "").asString(), c.code);
    EXPECT_EQ(params.get("text", "").asString(), c.text);
    // Only key messages are checked for the code; character messages also set it, to the
    // character's own value.
    if (c.message.kind != KeyMessage::Kind::kChar) {
      EXPECT_EQ(params["windowsVirtualKeyCode"].asUInt(), c.message.wparam);
    }
  }
}

TEST(KeyEventParamsTest, RepeatBitMarksAutoRepeat) {
  // The first message sets only bit 30, the second only bit 0, so the flag depends on that bit
  // alone.
  const KeyMessage held{KeyMessage::Kind::kKeyDown, 'B', 1u << 30};
  EXPECT_TRUE(KeyEventParams(held)["autoRepeat"].asBool());
  const KeyMessage first{KeyMessage::Kind::kKeyDown, 'B', 1};
  EXPECT_FALSE(KeyEventParams(first).isMember("autoRepeat"));
}

// The message loop's translation step: a posted key-down of a character
// key is followed by its character message, as a person's key press is.
TEST(PostedKeysTest, KeyDownOfACharacterKeyAddsItsCharacter) {
  // Enter and space become 13 and 32, digits stay as they are, and letters go to lower case ('Q'
  // to 'q'). Keys with no character, such as backspace and arrow left, and messages other than
  // key-down give none.
  static const struct {
    KeyMessage key;
    uint32_t character;  // 0: no character message
  } kCases[] = {
      {{KeyMessage::Kind::kKeyDown, kVkReturn, 0}, 13},
      {{KeyMessage::Kind::kKeyDown, kVkSpace, 0x00390001}, 32},
      {{KeyMessage::Kind::kKeyDown, '7', 0}, '7'},
      {{KeyMessage::Kind::kKeyDown, 'Q', 0}, 'q'},
      {{KeyMessage::Kind::kKeyDown, 0x08, 0}, 0},  // backspace
      {{KeyMessage::Kind::kKeyDown, 0x25, 0}, 0},  // arrow left
      {{KeyMessage::Kind::kChar, kVkReturn, 0}, 0},
      {{KeyMessage::Kind::kKeyUp, kVkReturn, 0}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key.wparam);
    const std::optional<KeyMessage> character = TranslatedCharOf(c.key);
    // ASSERT, because the checks below dereference the optional.
    ASSERT_EQ(character.has_value(), c.character != 0);
    if (!character) continue;
    EXPECT_EQ(character->kind, KeyMessage::Kind::kChar);
    EXPECT_EQ(character->wparam, c.character);
    // The character message keeps the key-down's lparam, as the space row with a nonzero lparam
    // shows.
    EXPECT_EQ(character->lparam, c.key.lparam);
  }
}

}  // namespace
}  // namespace corvane
