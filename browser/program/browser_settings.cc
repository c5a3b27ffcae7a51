/*
 * Reads the [browser] section into BrowserSettings, starting from the struct's defaults so that
 * missing keys keep them.
 */
#include "browser/program/browser_settings.h"

#include "core/text/text_case.h"

namespace corvane {

std::vector<std::string> SplitFlags(const std::string& text) {
  std::vector<std::string> flags;
  std::string current;
  for (char c : text) {
    // Only spaces and tabs separate; runs of them give no empty flags, so " a\t b " gives {"a",
    // "b"}.
    if (c == ' ' || c == '\t') {
      if (!current.empty()) flags.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) flags.push_back(std::move(current));
  return flags;
}

bool ReadBrowserSettings(const Settings& settings, BrowserSettings* out,
                         std::string* error) {
  *out = BrowserSettings();
  out->path = settings.Get("browser", "path", out->path);
  out->flags = SplitFlags(settings.Get("browser", "flags"));
  out->host_map = settings.Get("browser", "host_map");
  out->profile = settings.Get("browser", "profile",
                              DefaultDataFolder() + "/browser-profile");
  // Lowercased first, so "Yes" and "ON" match; an empty or missing value means false.
  const std::string headless = AsciiLower(settings.Get("browser", "headless"));
  if (headless.empty() || headless == "false" || headless == "no" ||
      headless == "off" || headless == "0") {
    out->headless = false;
  } else if (headless == "true" || headless == "yes" || headless == "on" ||
             headless == "1") {
    out->headless = true;
  } else {
    *error = "[browser] headless must be true or false, not '" +
             settings.Get("browser", "headless") + "'";
    // The error quotes the value as written, not the lowercased copy.
    return false;
  }
  return true;
}

}  // namespace corvane
