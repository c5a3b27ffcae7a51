// The one table of the settings file's known sections and keys.
//
// The reader (settings_file.cc) uses it to tell known keys from typos, to
// check each value by its kind, and to copy the [hosts], [keys] and [paths]
// values into their Settings fields. A program that adds its own settings
// adds its rows to the table in known_settings.cc; nothing else changes.
//
// The table is constant data, safe to read from any thread.
#ifndef PLATFORM_CONFIG_KNOWN_SETTINGS_H_
#define PLATFORM_CONFIG_KNOWN_SETTINGS_H_

#include <span>
#include <string>
#include <string_view>

#include "platform/config/settings_file.h"

namespace corvane {

// How a value is checked (and, for paths, resolved).
enum class SettingKind {
  kHost,     // scheme://host[:port]: http or https, no path, no trailing '/'
  kPath,     // a file or folder; relative to the settings file's folder,
             // "~/" is the home folder; must not be empty
  kListen,   // host:port to listen on; port 0 means any free port
  kNumber,   // a decimal number greater than zero
  kText,     // any text, possibly empty
  kSection,  // no key: the row only marks its section as known
};

struct KnownSetting {
  std::string_view section;  // lower case, without brackets
  std::string_view key;      // lower case; empty for a kSection row
  SettingKind kind;
  // The Settings field that receives the value, or nullptr when the value
  // is only kept in Settings::sections for its program to read.
  std::string Settings::*field;
};

// Every row of the table, in the order of the README's documentation.
std::span<const KnownSetting> KnownSettings();

// The row of [section] key (both lower case), or nullptr.
const KnownSetting* FindKnownSetting(std::string_view section,
                                     std::string_view key);

// True when any row names the section.
bool IsKnownSection(std::string_view section);

}  // namespace corvane

#endif  // PLATFORM_CONFIG_KNOWN_SETTINGS_H_
