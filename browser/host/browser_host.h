// BrowserHost: Chromium with one HostTab per page target. Every page
// target that attaches (the first tab, tabs the user opens, tabs opened
// with OpenTab) gets its tab and thread before it runs any script; its
// out-of-process frames join it; when the target goes, the tab ends
// (OnQuit, add-ons released) and its thread is joined by ReapEndedTabs or
// Shutdown.
//
// Ownership: the host program owns it; the services, the clock and the
// add-on source outlive it. Threads: Start, OpenTab, WaitForTab,
// ReapEndedTabs and Shutdown on the owner's thread (never the DevTools
// reader thread or a tab's thread); the attach and detach handlers run on
// the reader thread.
#ifndef BROWSER_HOST_BROWSER_HOST_H_
#define BROWSER_HOST_BROWSER_HOST_H_

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "browser/devtools/chromium_browser.h"
#include "browser/host/host_tab.h"

namespace corvane {

class BrowserHost {
 public:
  // Starts Chromium. nullptr with *error when it cannot be started.
  static std::unique_ptr<BrowserHost> Start(const ChromiumOptions& options,
                                            HostServices& services,
                                            RealClock& clock,
                                            TabAddonSource* addons,
                                            std::string* error);
  // Shutdown.
  ~BrowserHost();
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  ChromiumBrowser& chromium() { return *chromium_; }

  // The tab of a page target, waiting up to timeout_ms for it to attach.
  std::shared_ptr<HostTab> WaitForTab(const std::string& target_id,
                                      int64_t timeout_ms);
  // The tab Chromium opened at start.
  std::shared_ptr<HostTab> FirstTab(std::string* error);
  // Opens a new tab (a new window when new_window, or while an add-on's
  // window is open) and navigates it to url once its add-ons are sited;
  // returns without waiting for the load.
  std::shared_ptr<HostTab> OpenTab(const std::string& url, std::string* error,
                                   bool new_window = false);
  // Tabs whose target is still there.
  size_t open_tab_count();
  // Joins the threads of the tabs that ended; how many.
  size_t ReapEndedTabs();
  // Waits up to timeout_ms until at least `count` ended tabs wait to be
  // reaped; whether they do.
  bool WaitForEndedTabs(size_t count, int64_t timeout_ms);
  // Waits until no tab is open (the user closed the last one or Chromium
  // ended) or Chromium's pipe closed.
  void WaitUntilAllTabsEnded();

  // Closes Chromium, ends every tab and joins every tab thread. Idempotent.
  void Shutdown();

 private:
  BrowserHost(HostServices& services, RealClock& clock, TabAddonSource* addons,
              bool headless)
      : services_(services),
        clock_(clock),
        addons_(addons),
        headless_(headless) {}

  void OnAttach(const std::shared_ptr<DevToolsSession>& session,
                const Json::Value& info,
                const std::shared_ptr<DevToolsSession>& parent);
  void OnDetach(const std::shared_ptr<DevToolsSession>& session);
  void OnTabEnded(HostTab* tab);
  // The connection tab threads open windows on; waits while Chromium is
  // still starting (the first tab's add-ons may come first). Null once
  // shut down.
  DevToolsConnection* WaitForConnection();

  HostServices& services_;
  RealClock& clock_;
  TabAddonSource* addons_;
  // Whether Chromium has no screen (the tabs' message boxes are logged).
  bool headless_;
  std::unique_ptr<ChromiumBrowser> chromium_;
  // What tab threads open their windows on: set once Chromium started,
  // cleared before it is closed.
  std::atomic<DevToolsConnection*> connection_{nullptr};

  Mutex mutex_;
  CondVar changed_;
  // Open tabs by their page session id.
  std::map<std::string, std::shared_ptr<HostTab>> tabs_ GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<HostTab>> ended_ GUARDED_BY(mutex_);
  // Sessions of the add-ons' windows that are open.
  std::set<std::string> window_sessions_ GUARDED_BY(mutex_);
  bool had_tab_ GUARDED_BY(mutex_) = false;
  bool shut_down_ GUARDED_BY(mutex_) = false;
};

}  // namespace corvane

#endif  // BROWSER_HOST_BROWSER_HOST_H_
