// The settings file: ParseSettings over any text.
#include "fuzz/fuzz_target.h"
#include "platform/config/settings_file.h"

CORVANE_FUZZ_TARGET(settings_file) {
  corvane::Settings settings;
  std::string error;
  std::vector<std::string> warnings;
  // The input is copied into a string; the path is a fixed name, and error and warnings stay in
  // locals that are dropped.
  corvane::ParseSettings(std::string(corvane::FuzzText(data, size)),
                         "/fuzz/settings.ini", &settings, &error, &warnings);
  return 0;
}
