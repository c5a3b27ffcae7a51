/*
 * Drives KeyboardLanguage through fake sources: env looks names up in each case's map, and
 * xkb_query returns the case's canned output, so neither the real environment nor setxkbmap is
 * touched. The cases fix the order of precedence (XKB variable, then setxkbmap with a display,
 * then the locale variables) and check that FirstLayout trims a list.
 */
#include "tools/renovo/keyboard_language.h"

#include <map>

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(KeyboardLanguageTest, LayoutFirstThenLocale) {
  static const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> query;
    LangId expected;
  } kCases[] = {
      {"xkb variable kr", {{"XKB_DEFAULT_LAYOUT", "kr,us"}}, {}, kLangKorean},
      {"xkb variable us beats Korean locale",
       {{"XKB_DEFAULT_LAYOUT", "us"}, {"LANG", "ko_KR.UTF-8"}},
       {},
       kLangEnglish},
      {"setxkbmap kr on a display",
       {{"DISPLAY", ":0"}, {"LANG", "en_US.UTF-8"}},
       "rules:      evdev\nmodel:      pc105\nlayout:     kr,us\n",
       kLangKorean},
      {"setxkbmap us on a display beats Korean locale",
       {{"DISPLAY", ":0"}, {"LANG", "ko_KR.UTF-8"}},
       "layout:     us\n",
       kLangEnglish},
      {"no display: setxkbmap not asked",
       {{"LANG", "en_US.UTF-8"}},
       "layout: kr\n",
       kLangEnglish},
      {"unreadable layout falls back to LANG",
       {{"DISPLAY", ":0"}, {"LANG", "ko_KR.UTF-8"}},
       std::nullopt,
       kLangKorean},
      {"LC_ALL before LANG",
       {{"LC_ALL", "C"}, {"LANG", "ko_KR.UTF-8"}},
       {},
       kLangEnglish},
      {"empty LC_ALL skipped",
       {{"LC_ALL", ""}, {"LANG", "ko_KR"}},
       {},
       kLangKorean},
      {"nothing at all", {}, {}, kLangEnglish},
  };
  for (const auto& c : kCases) {
    LanguageSources sources;
    sources.env = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    // The canned query is returned even when DISPLAY is unset; the "no display" case shows that it
    // is then ignored.
    sources.xkb_query = [&c] { return c.query; };
    EXPECT_EQ(KeyboardLanguage(sources), c.expected) << c.name;
  }
}

TEST(KeyboardLanguageTest, FirstLayoutOfAList) {
  EXPECT_EQ(FirstLayout("  kr,us"), "kr");
  EXPECT_EQ(FirstLayout("us"), "us");
  // An empty list gives an empty layout, which KeyboardLanguage treats as no layout.
  EXPECT_EQ(FirstLayout(""), "");
}

}  // namespace
}  // namespace corvane
