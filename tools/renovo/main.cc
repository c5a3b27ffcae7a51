// renovo: the updater program. Performs one update run and exits 0 when the
// dialog is gone. The dialog shows in a GTK window when a display is there
// (and the program was built with GTK), on the terminal otherwise or with
// --text (TextKeploView, answers from standard input).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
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
#include "platform/window_model/memory_window_system.h"
#include "tools/renovo/front_end.h"
#include "tools/renovo/keyboard_language.h"
#include "tools/renovo/line_reader.h"
#include "updater/keplo_app.h"
#include "updater/text_keplo_view.h"

#ifdef CORVANE_RENOVO_GTK
#include <gtk/gtk.h>

#include "platform/gtk/glib_loop/glib_message_loop.h"
#include "platform/gtk/window_system/gtk_window_system.h"
#include "updater/gtk/gtk_keplo_view.h"
#endif

namespace corvane {
namespace {

double TimeScale(const Settings& settings) {
  const std::string text = settings.Get("updater", "time_scale", "1");
  char* end = nullptr;
  double scale = strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(scale) || scale <= 0) return 1.0;
  return scale;
}

std::optional<std::string> Env(const char* name) {
  const char* value = getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// What a run uses besides its window system and view.
struct RunParts {
  RunParts(const Settings& settings, double scale)
      : store(settings.user_hive, settings.machine_hive),
        network(settings.cache),
        sleeper(scale) {}

  SqliteSettingsStore store;
  CurlNetwork network;
  LinuxFiles files;
  LinuxProcesses processes;
  LibzipOpener zips;
  ThreadSleeper sleeper;
  RandomUuidSource uuids;
  RunValues values;
  KeploConfig config;
  Clock* clock = nullptr;
};

// Each transfer's total time limit, shortened by [updater]
// transfer_deadline_ms when set.
TransferDeadlines Deadlines(const Settings& settings) {
  TransferDeadlines deadlines;
  const std::string text = settings.Get("updater", "transfer_deadline_ms", "");
  char* end = nullptr;
  long long limit = strtoll(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || limit <= 0) return deadlines;
  for (int64_t* ms :
       {&deadlines.prefetch_ms, &deadlines.info_ms, &deadlines.doc_ms,
        &deadlines.data_ms, &deadlines.report_ms}) {
    *ms = std::min<int64_t>(*ms, limit);
  }
  return deadlines;
}

// One update run on the given front end: runs the dialog thread's loop
// until the dialog is gone. `started` runs once the dialog exists,
// `ending` once it is gone (before the request threads are joined).
int RunDialog(WindowSystem& desktop, KeploView& view, RunParts& parts,
              const std::function<void()>& started,
              const std::function<void()>& ending) {
  // Declared before the app: its destructor joins the request threads
  // after the app is gone, which they no longer reach then.
  ThreadWorkers workers;
  KeploPlatform platform{.desktop = desktop,
                         .view = view,
                         .network = parts.network,
                         .files = parts.files,
                         .processes = parts.processes,
                         .zips = parts.zips,
                         .sleeper = parts.sleeper,
                         .store = parts.store,
                         .uuids = parts.uuids,
                         .workers = workers,
                         .values = parts.values,
                         .clock = *parts.clock};
  CKeploApp app(platform, parts.config);
  if (!app.InitInstance()) {
    std::cerr << "renovo: the update dialog cannot be created\n";
    return 1;
  }
  started();
  // Runs until the dialog is gone. (Not Run/Quit: a quit asked while the
  // retry dialog's nested loop runs would end only that nested loop.)
  desktop.loop().RunUntil([&app] { return app.dialog().destroyed(); });
  ending();
  // Request threads still running stop at their next block.
  parts.values.run_ended = true;
  parts.values.shutting_down = true;
  parts.values.keep_running = 0;
  workers.JoinAll();
  app.ExitInstance();
  return 0;
}

int RunInTerminal(RealClock& clock, LangId language, RunParts& parts) {
  RealMessageLoop loop(clock);
  MemoryWindowSystem desktop(loop);
  desktop.input_state().SetKeyboardLayoutLanguage(language);
  TextKeploView view(desktop.windows(), std::cout,
                     /*echo_answers=*/isatty(STDIN_FILENO) == 0);
  LineReader input(
      STDIN_FILENO,
      [&](std::string line) {
        loop.PostTask([&view, line] { view.OnInputLine(line); });
      },
      [&] { loop.PostTask([&view] { view.OnInputEnd(); }); });
  return RunDialog(
      desktop, view, parts, [&] { input.Start(); }, [&] { input.Stop(); });
}

#ifdef CORVANE_RENOVO_GTK
// GTK is used on this thread only; the request threads reach the dialog
// through its posted messages.
int RunInWindow(RealClock& clock, LangId language, RunParts& parts) {
  GlibMessageLoop loop(clock);
  GtkWindowSystem desktop(loop);
  desktop.input_state().SetKeyboardLayoutLanguage(language);
  GtkKeploView view(desktop);
  return RunDialog(
      desktop, view, parts, [] {}, [] {});
}
#endif

int Run(int argc, char** argv) {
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

  FrontEndInputs front_end;
  front_end.arguments.assign(argv + 1, argv + argc);
  front_end.display = Env("DISPLAY");
  front_end.wayland_display = Env("WAYLAND_DISPLAY");
#ifdef CORVANE_RENOVO_GTK
  front_end.window_built = true;
#endif
  bool window = ChooseFrontEnd(front_end) == FrontEnd::kWindow;
#ifdef CORVANE_RENOVO_GTK
  if (window && !gtk_init_check(nullptr, nullptr)) {
    std::cerr << "renovo: warning: the display cannot be opened; "
                 "using the terminal\n";
    window = false;
  }
#endif

  const LangId language = KeyboardLanguage(SystemLanguageSources());
  RealClock clock(scale);
  RunParts parts(settings, scale);
  parts.config.service_host = settings.service_host;
  parts.config.update_host = settings.update_host;
  parts.config.update_public_key = update_key;
  parts.config.browser_process = settings.Get("updater", "browser_process", "");
  parts.config.product =
      settings.Get("updater", "product", kDefaultUpdateProduct);
  parts.config.channel =
      settings.Get("updater", "channel", kDefaultUpdateChannel);
  parts.config.deadlines = Deadlines(settings);
  parts.clock = &clock;
#ifdef CORVANE_RENOVO_GTK
  if (window) return RunInWindow(clock, language, parts);
#endif
  return RunInTerminal(clock, language, parts);
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::Run(argc, argv); }
