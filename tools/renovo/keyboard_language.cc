/*
 * Decides between Korean and English from the keyboard layout first and then from the locale. The
 * environment and setxkbmap are reached only through LanguageSources, so tests can substitute
 * both. FirstLayout cuts a layout list down to its first entry, LayoutFromQuery finds the
 * "layout:" line in setxkbmap output, and KeyboardLanguage tries the sources in order and stops at
 * the first usable one. SystemLanguageSources binds these sources to getenv and to a popen of
 * setxkbmap.
 */
#include "tools/renovo/keyboard_language.h"

#include <stdio.h>
#include <stdlib.h>

#include <sstream>

namespace corvane {

std::string FirstLayout(const std::string& layouts) {
  // With no comma, find returns npos and substr keeps the whole string; "  kr,us" becomes "  kr"
  // and then "kr" once the blanks are dropped.
  std::string first = layouts.substr(0, layouts.find(','));
  std::string out;
  for (char c : first) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

namespace {

std::optional<std::string> LayoutFromQuery(const std::string& query) {
  std::istringstream lines(query);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind at position 0 tests for a prefix; 7 is the length of "layout:", so "layout:     kr,us"
    // yields "kr".
    if (line.rfind("layout:", 0) == 0) return FirstLayout(line.substr(7));
  }
  return std::nullopt;
}

LangId FromLayout(const std::string& layout) {
  return layout == "kr" ? kLangKorean : kLangEnglish;
}

}  // namespace

LangId KeyboardLanguage(const LanguageSources& sources) {
  if (auto layout = sources.env("XKB_DEFAULT_LAYOUT");
      layout && !FirstLayout(*layout).empty()) {
    return FromLayout(FirstLayout(*layout));
  }
  if (auto display = sources.env("DISPLAY"); display && !display->empty()) {
    if (auto query = sources.xkb_query()) {
      if (auto layout = LayoutFromQuery(*query); layout && !layout->empty()) {
        return FromLayout(*layout);
      }
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto value = sources.env(name);
    if (!value || value->empty()) continue;
    // Only the first non-empty variable decides; LC_ALL=C gives English even when LANG is ko_KR.
    return value->rfind("ko", 0) == 0 ? kLangKorean : kLangEnglish;
  }
  return kLangEnglish;
}

LanguageSources SystemLanguageSources() {
  LanguageSources sources;
  sources.env = [](const char* name) -> std::optional<std::string> {
    const char* value = getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  sources.xkb_query = []() -> std::optional<std::string> {
    FILE* pipe = popen("setxkbmap -query 2>/dev/null", "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    // A nonzero exit status, such as a missing setxkbmap or no X server, discards any output that
    // was read.
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
  };
  return sources;
}

}  // namespace corvane
