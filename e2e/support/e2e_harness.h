// E2eHarness: the whole system started in-process for end-to-end tests,
// in a temporary folder that is removed at the end.
//
// What Start sets up, in this order:
//   1. a fresh key set (both halves) in <temp>/keys, owner-only files;
//   2. the stand-in service: an SQLite database in <temp> with the demo
//      data set (account passwords sealed under a fresh account key), one
//      listener for the service's endpoints and pages and one for the demo
//      sites, both on 127.0.0.1 with ports picked by the system;
//   3. a settings file <temp>/settings.ini ([hosts] at the service
//      listener, [keys], [paths] with the hives in <temp>, [service],
//      [browser] host_map), named by CORVANE_SETTINGS for the rest of the
//      process (the add-on libraries' registration reads it);
//   4. the add-on libraries registered in the machine hive as corvane-regsvr
//      does (each library's DllRegisterServer);
//   5. the browser host as corvane-browser assembles it: the process-wide
//      services (SQLite hives, libcurl network, files, random UUIDs, the
//      client's keys, the three base addresses), the add-on loader and a
//      headless (or, with E2eOptions::windowed, windowed) Chromium with a
//      fresh profile whose host resolver maps every
//      demo host name to the demo listener; the browser's version is
//      recorded in the machine hive.
//
// Tests open pages in tabs of the host (OpenTab) and look at them with the
// helpers of page_probe.h; they read what the service recorded through
// store().
//
// Ownership: the test (usually one per test binary, from SetUpTestSuite);
// the destructor ends everything it started: the host (Chromium through
// its pipe, every tab thread joined), the add-on libraries, the
// listeners, the database, the temporary folder, CORVANE_SETTINGS.
// Threads: every member on the test's thread. The listeners serve on their
// own threads; each tab runs on its own thread.
#ifndef E2E_SUPPORT_E2E_HARNESS_H_
#define E2E_SUPPORT_E2E_HARNESS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/devtools/devtools_session.h"
#include "browser/host/browser_host.h"
#include "platform/config/settings_file.h"
#include "platform/linux/clock/real_clock.h"
#include "service/service_store.h"

namespace corvane {

// The Chromium binary the tests run; tests skip when it is missing.
inline constexpr char kE2eChromium[] = "/usr/lib/chromium/chromium";

// The deadline of one wait in the end-to-end tests.
inline constexpr int64_t kE2eTimeoutMs = 20000;

struct E2eOptions {
  // Add-on libraries to register (paths of the built .so files).
  std::vector<std::string> addon_libraries;
  // Chromium's output goes to <temp>/chromium.log when true.
  bool keep_chromium_log = false;
  // Chromium with windows on $DISPLAY (the add-ons' windows as popup
  // windows on the screen), as a person uses it; headless otherwise.
  bool windowed = false;
  // Further Chromium flags (benchmarks compare flags with these).
  std::vector<std::string> extra_chromium_flags;
};

// True when the tests can run Chromium.
bool ChromiumAvailable();

// The built add-on libraries, kyx_parlo.so then vey_lumeno.so; the
// environment variables KYX_PARLO_LIBRARY and VEY_LUMENO_LIBRARY name
// others.
std::vector<std::string> BuiltAddonLibraries();

// <build>/e2e_artifacts, made when missing.
std::string E2eArtifactsFolder();

class E2eHarness {
 public:
  // Starts everything; nullptr with a one-line *error naming the step that
  // failed (whatever had started is ended again).
  static std::unique_ptr<E2eHarness> Start(const E2eOptions& options,
                                           std::string* error);
  ~E2eHarness();
  E2eHarness(const E2eHarness&) = delete;
  E2eHarness& operator=(const E2eHarness&) = delete;

  // "http://127.0.0.1:<port>": the service, the partner host and the
  // update host.
  const std::string& service_base() const { return service_base_; }
  int demo_port() const { return demo_port_; }
  // "http://<host>/<path>", a demo page as the browser reaches it.
  static std::string DemoUrl(const std::string& host, const std::string& path);

  const std::string& temp_dir() const { return temp_dir_; }
  const Settings& settings() const { return settings_; }
  RealClock& clock() { return clock_; }
  BrowserHost& host() { return *host_; }
  ChromiumBrowser& chromium() { return host_->chromium(); }
  // The service's database (statistics, reports); any thread.
  ServiceStore& store() { return *store_; }
  // Waits until the service has recorded a usage statistics row for which
  // `match` is true (each statistics request the service answers wakes the
  // wait). Returns the reason it did not come within timeout_ms.
  std::string WaitForStat(const std::function<bool(const StatRow&)>& match,
                          int64_t timeout_ms);
  // What the add-on loader could not load, one line each.
  std::vector<std::string> addon_problems() const;
  // The add-on libraries the loader has loaded.
  std::vector<std::string> loaded_addon_libraries() const;

  // A new tab (a new window when new_window) whose add-ons are sited,
  // navigated to url through its browser object and loaded. nullptr with
  // *error when it did not load within kE2eTimeoutMs.
  std::shared_ptr<HostTab> OpenTab(const std::string& url, std::string* error,
                                   bool new_window = false);
  // Navigates an open tab through its browser object and waits for the
  // new document's load; an error page is a failure. Returns the reason.
  std::string Navigate(HostTab& tab, const std::string& url);
  // Waits until the tab's thread has run everything queued on it so far
  // (the page events that came before, and what the add-ons did for them).
  // Returns the reason it did not in time.
  std::string SyncTab(HostTab& tab);
  // Closes the tab's page target and waits until the tab's thread has let
  // go of its add-ons and ended. Returns the reason it did not.
  std::string CloseTab(const std::shared_ptr<HostTab>& tab);

 private:
  struct Parts;
  E2eHarness();
  std::string StartAll(const E2eOptions& options);

  RealClock clock_;
  std::string temp_dir_;
  std::string saved_settings_env_;
  bool had_settings_env_ = false;
  Settings settings_;
  std::string service_base_;
  int demo_port_ = 0;
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<BrowserHost> host_;
};

}  // namespace corvane

#endif  // E2E_SUPPORT_E2E_HARNESS_H_
