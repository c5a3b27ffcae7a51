// The [browser] settings of corvane-browser, read from the settings file's
// sections:
//   path=      the Chromium binary (default /usr/lib/chromium/chromium)
//   flags=     more Chromium flags, separated by white space
//   host_map=  host resolver rules ("MAP *.example 127.0.0.1:8788"), so
//              made-up site names reach a loopback listener
//   headless=  true/false (yes/no, on/off, 1/0): the default when the
//              command line has no --headless
//   profile=   the lasting profile folder (default
//              <data folder>/browser-profile)
//
// Pure functions; any thread.
#ifndef BROWSER_PROGRAM_BROWSER_SETTINGS_H_
#define BROWSER_PROGRAM_BROWSER_SETTINGS_H_

#include <string>
#include <vector>

#include "platform/config/settings_file.h"

namespace corvane {

struct BrowserSettings {
  std::string path = "/usr/lib/chromium/chromium";
  std::vector<std::string> flags;
  std::string host_map;
  bool headless = false;
  std::string profile;
};

// False with a one-line *error when headless= is not a yes/no word.
bool ReadBrowserSettings(const Settings& settings, BrowserSettings* out,
                         std::string* error);

// Splits flags= at white space.
std::vector<std::string> SplitFlags(const std::string& text);

}  // namespace corvane

#endif  // BROWSER_PROGRAM_BROWSER_SETTINGS_H_
