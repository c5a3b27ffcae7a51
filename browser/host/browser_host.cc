/*
 * Starts Chromium through ChromiumBrowser and keeps one HostTab per attached page target, keyed by
 * page session id; the DevTools reader thread reaches the host only through the attach and detach
 * hooks. OnAttach sorts each target into an add-on window, a new tab, or a frame joined to the tab
 * that owns its parent; OnDetach hands the detach to the owning tab. A tab that ends reports from
 * its own thread and moves from tabs_ to ended_, where the owner's thread joins it. Every change
 * signals changed_, which the Wait methods sleep on under mutex_.
 */
#include "browser/host/browser_host.h"

#include <chrono>
#include <utility>

#include "browser/devtools/json_read.h"
#include "browser/windows/chromium_window.h"

namespace corvane {

std::unique_ptr<BrowserHost> BrowserHost::Start(const ChromiumOptions& options,
                                                HostServices& services,
                                                RealClock& clock,
                                                TabAddonSource* addons,
                                                std::string* error) {
  // The hooks capture a raw pointer, so the host is built before Chromium starts; attach events
  // that arrive while ChromiumBrowser::Start is still running already find it.
  std::unique_ptr<BrowserHost> host(
      new BrowserHost(services, clock, addons, options.headless));
  BrowserHost* raw = host.get();
  ChromiumBrowser::Hooks hooks;
  hooks.on_attach = [raw](const std::shared_ptr<DevToolsSession>& session,
                          const Json::Value& info,
                          const std::shared_ptr<DevToolsSession>& parent) {
    raw->OnAttach(session, info, parent);
  };
  hooks.on_detach = [raw](const std::shared_ptr<DevToolsSession>& session) {
    raw->OnDetach(session);
  };
  host->chromium_ = ChromiumBrowser::Start(options, clock, error, hooks);
  // Dropping the host here runs ~BrowserHost, and so Shutdown, with chromium_ null; Shutdown
  // checks for that before calling Close.
  if (!host->chromium_) return nullptr;
  {
    MutexLock lock(host->mutex_);
    // Stored under mutex_ and then signalled, so a WaitForConnection caller that has just seen
    // null cannot miss the wakeup.
    host->connection_.store(&host->chromium_->connection());
  }
  host->changed_.SignalAll();
  return host;
}

BrowserHost::~BrowserHost() { Shutdown(); }

void BrowserHost::OnAttach(const std::shared_ptr<DevToolsSession>& session,
                           const Json::Value& info,
                           const std::shared_ptr<DevToolsSession>& parent) {
  const std::string type = JsonStringField(info, "type");
  MutexLock lock(mutex_);
  // After Shutdown has swapped tabs_ away, no new tab may be added, or its thread would never be
  // ended or joined.
  if (shut_down_) return;
  // The add-ons' own windows shown in Chromium are not tabs.
  if (type == "page" && ChromiumWindow::IsWindowTarget(info)) {
    window_sessions_.insert(session->session_id());
    return;
  }
  if (type == "page") {
    // The HostTab constructor starts the tab's thread, so the tab is live before this handler
    // returns to the reader thread.
    tabs_[session->session_id()] = std::make_shared<HostTab>(
        session, services_, clock_, addons_,
        [this](HostTab* tab) { OnTabEnded(tab); },
        [this] { return WaitForConnection(); }, headless_);
    // Lets WaitUntilAllTabsEnded tell "no tab attached yet" apart from "the last tab closed".
    had_tab_ = true;
    changed_.SignalAll();
    return;
  }
  // A frame session joins the tab whose sessions include its parent; a frame whose parent no tab
  // owns is ignored.
  if (type == "iframe" && parent) {
    for (const auto& [id, tab] : tabs_) {
      if (tab->OwnsSession(parent->session_id())) {
        tab->AttachFrame(session);
        return;
      }
    }
  }
}

void BrowserHost::OnDetach(const std::shared_ptr<DevToolsSession>& session) {
  MutexLock lock(mutex_);
  // A closed add-on window only leaves the set; it is never passed on to a tab.
  if (window_sessions_.erase(session->session_id()) != 0) return;
  for (const auto& [id, tab] : tabs_) {
    if (tab->OwnsSession(session->session_id())) {
      tab->DetachSession(session->session_id());
      return;
    }
  }
}

DevToolsConnection* BrowserHost::WaitForConnection() {
  // The deadline is fixed once, so wakeups do not extend the wait.
  const int64_t deadline = clock_.NowMs() + ChromiumBrowser::kStartTimeoutMs;
  MutexLock lock(mutex_);
  for (;;) {
    if (DevToolsConnection* connection = connection_.load()) return connection;
    const int64_t now = clock_.NowMs();
    if (shut_down_ || now >= deadline) return nullptr;
    // Wakes on any signal or at the deadline; the loop then checks the connection, shutdown and
    // the time again.
    changed_.WaitFor(mutex_, std::chrono::milliseconds(deadline - now));
  }
}

// Called on the ending tab's own thread. The tab moves to ended_ rather than being dropped here,
// because releasing the last reference would run ~HostTab, which joins this same thread.
void BrowserHost::OnTabEnded(HostTab* tab) {
  {
    MutexLock lock(mutex_);
    for (auto it = tabs_.begin(); it != tabs_.end(); ++it) {
      if (it->second.get() == tab) {
        // When Shutdown has already swapped tabs_ out, nothing matches and Shutdown's local map
        // keeps the reference.
        ended_.push_back(std::move(it->second));
        tabs_.erase(it);
        break;
      }
    }
  }
  changed_.SignalAll();
}

std::shared_ptr<HostTab> BrowserHost::WaitForTab(const std::string& target_id,
                                                 int64_t timeout_ms) {
  // For example, a call at 1000 ms with timeout_ms 500 gives a deadline of 1500; a wake at 1200
  // waits at most 300 ms more.
  const int64_t deadline = clock_.NowMs() + timeout_ms;
  MutexLock lock(mutex_);
  for (;;) {
    for (const auto& [id, tab] : tabs_) {
      // The map is keyed by session id, so the lookup by target id scans every tab.
      if (tab->target_id() == target_id) return tab;
    }
    const int64_t now = clock_.NowMs();
    if (now >= deadline || shut_down_) return nullptr;
    changed_.WaitFor(mutex_, std::chrono::milliseconds(deadline - now));
  }
}

std::shared_ptr<HostTab> BrowserHost::FirstTab(std::string* error) {
  // chromium_ is never null here, because Start returns a host only when Chromium has started.
  auto session = chromium_->FirstTab(error);
  if (!session) return nullptr;
  auto tab = WaitForTab(session->target_id(), ChromiumBrowser::kStartTimeoutMs);
  if (!tab) *error = "the first tab has no host tab";
  return tab;
}

std::shared_ptr<HostTab> BrowserHost::OpenTab(const std::string& url,
                                              std::string* error,
                                              bool new_window) {
  // Chromium puts a new tab into the window last made active, which may be
  // one of the add-ons' windows (it would then also take that window's
  // size): while one is open, the tab gets a window of its own.
  {
    MutexLock lock(mutex_);
    if (!window_sessions_.empty()) new_window = true;
  }
  // The tab starts blank and navigates once its add-ons are in place, so
  // they see the whole first navigation.
  auto session = chromium_->OpenTab("about:blank", error, new_window);
  if (!session) return nullptr;
  auto tab = WaitForTab(session->target_id(), ChromiumBrowser::kStartTimeoutMs);
  if (!tab) {
    *error = "the new tab has no host tab";
    return nullptr;
  }
  // An empty URL or about:blank leaves the tab on its blank page.
  if (!url.empty() && url != "about:blank") tab->Navigate(url);
  return tab;
}

size_t BrowserHost::open_tab_count() {
  MutexLock lock(mutex_);
  return tabs_.size();
}

size_t BrowserHost::ReapEndedTabs() {
  std::vector<std::shared_ptr<HostTab>> ended;
  {
    MutexLock lock(mutex_);
    // The swap happens under the lock; the joins happen after it is released, so threads that
    // still take mutex_ are not held up by the join.
    ended.swap(ended_);
  }
  const size_t count = ended.size();
  ended.clear();  // joins their threads
  return count;
}

bool BrowserHost::WaitForEndedTabs(size_t count, int64_t timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  MutexLock lock(mutex_);
  while (ended_.size() < count) {
    // WaitUntil returns false at the deadline; the size is checked once more, so a tab that ended
    // just then still counts.
    if (!changed_.WaitUntil(mutex_, deadline)) return ended_.size() >= count;
  }
  return true;
}

void BrowserHost::WaitUntilAllTabsEnded() {
  MutexLock lock(mutex_);
  // Three ways out: shutdown, the last tab closing after at least one existed, or Chromium's
  // connection closing.
  while (!shut_down_ && !(had_tab_ && tabs_.empty()) &&
         !(chromium_ && chromium_->connection().closed())) {
    changed_.Wait(mutex_);
  }
}

void BrowserHost::Shutdown() {
  {
    MutexLock lock(mutex_);
    if (shut_down_) return;
    shut_down_ = true;
    // Cleared before Chromium closes, so a tab thread asking WaitForConnection gets null rather
    // than a closing connection.
    connection_.store(nullptr);
  }
  changed_.SignalAll();
  // Closing Chromium detaches every session: each tab ends on its thread.
  if (chromium_) chromium_->Close();
  std::map<std::string, std::shared_ptr<HostTab>> tabs;
  {
    MutexLock lock(mutex_);
    // Swapped out under the lock and ended outside it, because each tab's thread calls OnTabEnded,
    // which takes mutex_.
    tabs.swap(tabs_);
  }
  for (auto& [id, tab] : tabs) tab->End();
  // Each ~HostTab joins its thread. Tabs that ended on their own before the swap are in ended_,
  // and ReapEndedTabs joins those.
  tabs.clear();  // joins
  ReapEndedTabs();
}

}  // namespace corvane
