// corvane-browser: Chromium driven over the DevTools pipe, for people
// (URLs open in tabs; the program ends when the browser is closed or on
// SIGINT/SIGTERM) and for automation (steps run in order, then it ends).
// See browser_args.h for the command line.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browser/devtools/chromium_browser.h"
#include "browser/devtools/page_commands.h"
#include "browser/host/browser_host.h"
#include "browser/program/automation.h"
#include "browser/program/browser_args.h"
#include "browser/program/browser_profile.h"
#include "browser/program/browser_settings.h"
#include "browser/program/browser_version_record.h"
#include "browser/program/loader_addon_source.h"
#include "browser/program/window_target.h"
#include "core/text/text_convert.h"
#include "platform/config/key_files.h"
#include "platform/config/settings_file.h"
#include "platform/linux/addon_loader/addon_loader.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"
#include "platform/linux/uuid_source/random_uuid_source.h"

namespace corvane {
namespace {

int Fail(const std::string& reason) {
  std::cerr << "corvane-browser: " << reason << "\n";
  return 1;
}

bool HasDisplay() {
  const char* x = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Takes SIGINT and SIGTERM on a thread of its own and closes the browser's
// pipe, which makes Chromium quit: a waiting step then fails, and the
// people's mode ends. The signals are blocked in every thread (main blocks
// them before any thread starts).
class SignalWatcher {
 public:
  explicit SignalWatcher(ChromiumBrowser& browser)
      : thread_([this, &browser] {
          sigset_t signals;
          sigemptyset(&signals);
          sigaddset(&signals, SIGINT);
          sigaddset(&signals, SIGTERM);
          int signal = 0;
          sigwait(&signals, &signal);
          if (!stopping_.load()) browser.connection().Close();
        }) {}
  ~SignalWatcher() {
    stopping_.store(true);
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

int Main(const std::vector<std::string>& argv) {
  BrowserArgs args;
  std::string error;
  if (!ParseBrowserArgs(argv, &args, &error)) return Fail(error);
  if (args.help) {
    std::cout << BrowserUsage();
    return 0;
  }
  Settings settings;
  std::vector<std::string> warnings;
  const bool loaded = LoadSettings(&settings, &error, &warnings);
  for (const std::string& warning : warnings) std::cerr << warning << "\n";
  if (!loaded) return Fail(error);
  BrowserSettings browser_settings;
  if (!ReadBrowserSettings(settings, &browser_settings, &error)) {
    return Fail(error);
  }

  ChromiumOptions options;
  options.binary = browser_settings.path;
  options.extra_flags = browser_settings.flags;
  options.host_resolver_rules = browser_settings.host_map;
  options.headless = args.headless.value_or(browser_settings.headless);
  // A person's run keeps its profile; a second one on it stops here.
  std::unique_ptr<ProfileLock> profile_lock;
  const std::string lasting = LastingProfileFor(browser_settings, args);
  if (!lasting.empty()) {
    profile_lock = ProfileLock::Acquire(lasting, &error);
    if (!profile_lock) return Fail(error);
    options.user_data_dir = lasting;
  }
  if (!options.headless && !HasDisplay()) {
    std::cerr << "corvane-browser: no display; running headless\n";
    options.headless = true;
  }

  // The process-wide services of the add-ons.
  RealClock clock;
  SqliteSettingsStore store(settings.user_hive, settings.machine_hive);
  CurlNetwork network(settings.cache);
  LinuxFiles files;
  RandomUuidSource uuids;
  CryptoKeys keys;
  if (!LoadCryptoKeys(settings, &keys, &error)) {
    std::cerr << "corvane-browser: warning: " << error
              << "; the add-ons run without their keys\n";
    keys = CryptoKeys();
  }
  HostServices services{
      store,
      network,
      clock,
      uuids,
      files,
      AddonSettings{settings.service_host, settings.partner_host,
                    settings.update_host},
      std::move(keys)};
  // The loader outlives the host: the tabs release their add-on objects
  // before the libraries go.
  AddonLoader loader(store);
  LoaderAddonSource addons(loader);

  auto host = BrowserHost::Start(options, services, clock, &addons, &error);
  if (!host) return Fail("cannot start Chromium: " + error);
  SignalWatcher signal_watcher(host->chromium());

  const LSTATUS recorded =
      RecordBrowserVersion(store, host->chromium().version());
  if (recorded != ERROR_SUCCESS) {
    std::cerr << "corvane-browser: warning: cannot record the browser "
                 "version in "
              << settings.machine_hive << " (error " << recorded << ")\n";
  }
  for (const std::string& problem : loader.problems()) {
    std::cerr << "corvane-browser: add-on: " << problem << "\n";
  }

  auto tab = host->FirstTab(&error);
  if (!tab) return Fail(error);
  // Pages open through the tab's browser object, as a person's navigation
  // does, so the add-ons see it from its start; an error page is a failure.
  const OpenPage open = [&](const std::string& url, int64_t timeout_ms) {
    return StartNavigationAndCheck(
        tab->page_session(), [&] { tab->Navigate(url); }, url, clock,
        timeout_ms);
  };
  const int64_t timeout_ms = int64_t{args.timeout_seconds} * 1000;
  for (size_t i = 0; i < args.urls.size(); ++i) {
    if (i == 0) {
      error = open(args.urls[0], timeout_ms);
    } else if (!host->OpenTab(args.urls[i], &error)) {
      error = "cannot open " + args.urls[i] + ": " + error;
    }
    if (!error.empty()) {
      if (!args.steps.empty()) return Fail(error);
      std::cerr << "corvane-browser: " << error << "\n";
      error.clear();
    }
  }

  if (!args.steps.empty()) {
    const FindWindowPage find_window =
        [&](const std::string& text, int64_t timeout_ms, std::string* error) {
          return WaitForWindowPage(host->chromium().connection(), text,
                                   tab->page_session()->target_id(), clock,
                                   timeout_ms, error);
        };
    const PressButton press_button = [&](const std::string& text,
                                         int64_t timeout_ms) -> std::string {
      auto pressed = std::make_shared<std::promise<HRESULT>>();
      std::future<HRESULT> result = pressed->get_future();
      tab->PressToolbarButton(
          ToWide(text), [pressed](HRESULT hr) { pressed->set_value(hr); });
      if (result.wait_for(std::chrono::milliseconds(timeout_ms)) !=
          std::future_status::ready) {
        return "the tab did not answer";
      }
      const HRESULT hr = result.get();
      if (hr == S_OK) return "";
      if (hr == E_FAIL) return "no such toolbar button";
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      return std::string("the button failed (") + code + ")";
    };
    const std::string reason =
        RunAutomationSteps(tab->page_session(), args.steps, clock, std::cout,
                           open, find_window, press_button);
    tab.reset();
    host->Shutdown();
    return reason.empty() ? 0 : Fail(reason);
  }
  // People's mode: until the last tab is closed, Chromium ends or a
  // signal comes.
  tab.reset();
  host->WaitUntilAllTabsEnded();
  host->Shutdown();
  return 0;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  // Before any thread starts, so every thread inherits the mask and only
  // the waiting thread takes these signals.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    return corvane::Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "corvane-browser: " << e.what() << "\n";
    return 1;
  }
}
