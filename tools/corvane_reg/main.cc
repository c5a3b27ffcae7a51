// corvane-reg: reads and changes the settings hives from the command line,
// in the manner of the Windows registry tool. See reg_args.h for the
// commands.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/config/settings_file.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "tools/corvane_reg/reg_args.h"
#include "tools/corvane_reg/reg_tool.h"

namespace corvane {
namespace {

// Arguments are parsed before the settings are loaded, so help and syntax errors work without a
// usable settings file. Settings warnings are printed even when loading succeeds, and only a
// failed load stops the run with a single "ERROR: " line.
int Main(const std::vector<std::string>& args) {
  RegArgs parsed;
  std::string error;
  if (!ParseRegArgs(args, &parsed, &error)) {
    std::cerr << "ERROR: " << error << "\n";
    return 1;
  }
  if (parsed.operation == RegOperation::kHelp) {
    std::cout << RegUsage();
    return 0;
  }
  Settings settings;
  std::vector<std::string> warnings;
  bool loaded = LoadSettings(&settings, &error, &warnings);
  for (const std::string& warning : warnings) std::cerr << warning << "\n";
  if (!loaded) {
    std::cerr << "ERROR: " << error << "\n";
    return 1;
  }
  SqliteSettingsStore store(settings.user_hive, settings.machine_hive);
  // The lambda gives RegTool the file behind each hive for its error messages; it holds store by
  // reference, and store outlives the tool within this function.
  RegTool tool(
      store, [&store](RegHive hive) { return store.HivePath(hive); }, std::cin,
      std::cout, std::cerr);
  return tool.Run(parsed);
}

}  // namespace
}  // namespace corvane

// Any exception is reported as one "ERROR: " line with exit code 1, the same shape as the tool's
// other failures.
int main(int argc, char** argv) {
  try {
    return corvane::Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "ERROR: unexpected failure\n";
  }
  return 1;
}
