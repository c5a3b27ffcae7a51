// The language of the user's keyboard layout on Linux, for the updater's
// choice between its Korean and English texts.
//
// In this order: the XKB_DEFAULT_LAYOUT variable; with a display
// (DISPLAY set), the "layout:" line of `setxkbmap -query`; the first layout
// decides ("kr" is Korean, any other English). When no layout can be read,
// the locale decides: the first non-empty of LC_ALL, LC_MESSAGES and LANG
// beginning with "ko" is Korean. Any thread.
#ifndef TOOLS_RENOVO_KEYBOARD_LANGUAGE_H_
#define TOOLS_RENOVO_KEYBOARD_LANGUAGE_H_

#include <functional>
#include <optional>
#include <string>

#include "platform/api/window/input_state.h"

namespace corvane {

inline constexpr LangId kLangKorean = 0x0412;
inline constexpr LangId kLangEnglish = 0x0409;

struct LanguageSources {
  // getenv: the value, or nullopt when unset.
  std::function<std::optional<std::string>(const char*)> env;
  // The output of `setxkbmap -query`, or nullopt when it cannot be run.
  std::function<std::optional<std::string>()> xkb_query;
};

// The first layout of a comma-separated list or of a setxkbmap "layout:"
// line's value, without spaces.
std::string FirstLayout(const std::string& layouts);

LangId KeyboardLanguage(const LanguageSources& sources);

// The process environment and the real setxkbmap.
LanguageSources SystemLanguageSources();

}  // namespace corvane

#endif  // TOOLS_RENOVO_KEYBOARD_LANGUAGE_H_
