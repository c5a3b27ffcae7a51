// English names of languages, by language identifier: what the desktop
// reports as a language's English name (the updater chooses its texts by
// comparing that name with "Korean").
#ifndef PLATFORM_API_WINDOW_LANGUAGE_H_
#define PLATFORM_API_WINDOW_LANGUAGE_H_

#include <string_view>

#include "platform/api/window/input_state.h"

namespace corvane {

inline constexpr LangId PrimaryLanguage(LangId id) { return id & 0x3FF; }

// English name of id's primary language; empty when unknown.
inline constexpr std::string_view EnglishLanguageName(LangId id) {
  switch (PrimaryLanguage(id)) {
    case 0x04:
      return "Chinese";
    case 0x07:
      return "German";
    case 0x09:
      return "English";
    case 0x0A:
      return "Spanish";
    case 0x0C:
      return "French";
    case 0x10:
      return "Italian";
    case 0x11:
      return "Japanese";
    case 0x12:
      return "Korean";
    case 0x16:
      return "Portuguese";
    case 0x19:
      return "Russian";
    case 0x2A:
      return "Vietnamese";
    case 0x1E:
      return "Thai";
    default:
      return {};
  }
}

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_LANGUAGE_H_
