// renovo: the updater program. Performs one update run with its dialog on
// the terminal (TextKeploView) and exits 0 when the dialog is gone.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "platform/config/key_files.h"
#include "platform/config/settings_file.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/processes/linux_processes.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "platform/linux/uuid_source/random_uuid_source.h"
#include "platform/linux/zip/libzip_archive.h"
#include "platform/memory/window/memory_window_system.h"
#include "tools/renovo/keyboard_language.h"
#include "tools/renovo/line_reader.h"
#include "updater/keplo_app.h"
#include "updater/text_keplo_view.h"

namespace corvane {
namespace {

double TimeScale(const Settings& settings) {
  const std::string text = settings.Get("updater", "time_scale", "1");
  char* end = nullptr;
  double scale = strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(scale) || scale <= 0) return 1.0;
  return scale;
}

int Run() {
  Settings settings;
  std::string error;
  std::vector<std::string> warnings;
  if (!LoadSettings(&settings, &error, &warnings)) {
    std::cerr << "renovo: " << error << "\n";
    return 1;
  }
  for (const std::string& warning : warnings) {
    std::cerr << "renovo: warning: " << warning << "\n";
  }
  std::string update_key;
  if (!LoadUpdatePublicKey(settings, &update_key, &error)) {
    // The run still reports; every downloaded bundle is refused.
    std::cerr << "renovo: warning: " << error
              << " (updates will not be installed)\n";
    update_key.clear();
  }
  const double scale = TimeScale(settings);

  RealClock clock(scale);
  RealMessageLoop loop(clock);
  MemoryWindowSystem desktop(loop);
  desktop.input_state().SetKeyboardLayoutLanguage(
      KeyboardLanguage(SystemLanguageSources()));

  SqliteSettingsStore store(settings.user_hive, settings.machine_hive);
  CurlNetwork network(settings.cache);
  LinuxFiles files;
  LinuxProcesses processes;
  LibzipOpener zips;
  ThreadSleeper sleeper(scale);
  RandomUuidSource uuids;
  RunValues values;
  TextKeploView view(desktop.windows(), std::cout,
                     /*echo_answers=*/isatty(STDIN_FILENO) == 0);

  KeploPlatform platform;
  platform.desktop = &desktop;
  platform.view = &view;
  platform.network = &network;
  platform.files = &files;
  platform.processes = &processes;
  platform.zips = &zips;
  platform.sleeper = &sleeper;
  platform.store = &store;
  platform.uuids = &uuids;
  platform.values = &values;
  KeploConfig config;
  config.service_host = settings.service_host;
  config.update_host = settings.update_host;
  config.update_public_key = update_key;
  config.browser_process = settings.Get("updater", "browser_process", "");

  // Declared last: its destructor joins the request threads first.
  ThreadWorkers workers;
  platform.workers = &workers;
  CKeploApp app(platform, config);

  LineReader input(
      STDIN_FILENO,
      [&](std::string line) {
        loop.PostTask([&view, line] { view.OnInputLine(line); });
      },
      [&] { loop.PostTask([&view] { view.OnInputEnd(); }); });

  if (!app.InitInstance()) {
    std::cerr << "renovo: the update dialog cannot be created\n";
    return 1;
  }
  input.Start();
  // Runs until the dialog is gone. (Not Run/Quit: a quit asked while the
  // retry dialog's nested loop runs would end only that nested loop.)
  loop.RunUntil([&app] { return app.dialog().destroyed(); });
  input.Stop();
  // Request threads still running stop at their next block.
  values.shutting_down = true;
  values.keep_running = 0;
  workers.JoinAll();
  return 0;
}

}  // namespace
}  // namespace corvane

int main() { return corvane::Run(); }
