// HostTab: one tab of the browser host — one Chromium page target with its
// out-of-process frames — and the thread that serves it. The thread runs
// the tab's message loop (RealMessageLoop): the page's DevTools events, the
// add-on objects' timers and window messages all arrive there. The thread
// makes the tab's desktop (windows of the add-ons) and its site, asks the
// add-on source for the tab's add-on objects, and runs the loop until the
// tab ends; it then releases the add-on objects, closes the page model and
// reports the end to the host.
//
// The tab ends when its page target goes away (DetachSession with the
// page's session: the browser objects' sinks get OnQuit first) or when the
// host asks (End).
//
// Ownership: the BrowserHost (shared); the last reference must not be
// dropped on the tab's own thread (the destructor joins it). Threads: the
// constructor, AttachFrame, OwnsSession, DetachSession, End and Post from
// any thread (the DevTools reader thread included); the page model, the
// site and the add-on objects only on the tab's thread.
#ifndef BROWSER_HOST_HOST_TAB_H_
#define BROWSER_HOST_HOST_TAB_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "browser/devtools/devtools_session.h"
#include "browser/host/tab_site.h"
#include "browser/page/chromium_tab.h"
#include "browser/windows/chromium_window.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"

namespace corvane {

// The add-on objects of one tab; destroying it withdraws their site and
// releases them. Made and destroyed on the tab's thread.
class TabAddonSet {
 public:
  virtual ~TabAddonSet() = default;
};

// Where a tab's add-on objects come from (the host's add-on loader).
class TabAddonSource {
 public:
  virtual ~TabAddonSource() = default;
  // On the tab's thread: one object of every registered add-on, sited on
  // `site`. May return null (no add-ons).
  virtual std::unique_ptr<TabAddonSet> AttachTab(IUnknown* site) = 0;
  // On the tab's thread: presses the registered toolbar button whose text
  // contains `text` (the first for an empty text), sited on `site`; the
  // button command's result.
  virtual HRESULT PressButton(std::u16string_view text, IUnknown* site) {
    (void)text;
    (void)site;
    return E_NOTIMPL;
  }
};

class HostTab {
 public:
  // Called on the tab's thread once it has let go of everything.
  using EndedCallback = std::function<void(HostTab* tab)>;

  // Prepares the page target's session (not yet resumed; sends only) and
  // starts the tab's thread. `services`, `clock` and `addons` (may be
  // null) outlive the tab. With `connection` the add-ons' windows people
  // must see are shown as Chromium windows (ChromiumWindowSystem); without
  // it they stay in the in-memory desktop. Message boxes are dialog
  // windows when the browser has a screen (`headless` false), else logged.
  HostTab(std::shared_ptr<DevToolsSession> page, HostServices& services,
          RealClock& clock, TabAddonSource* addons, EndedCallback on_ended,
          ConnectionSource connection = nullptr, bool headless = true);
  // Ends the tab (as End) and joins its thread.
  ~HostTab();
  HostTab(const HostTab&) = delete;
  HostTab& operator=(const HostTab&) = delete;

  // An out-of-process frame of this tab (not yet resumed; sends only).
  void AttachFrame(std::shared_ptr<DevToolsSession> session);
  bool OwnsSession(const std::string& session_id) const;
  // A session of this tab ended; the page's ends the tab.
  void DetachSession(const std::string& session_id);
  // Asks the tab's thread to release the add-ons, close the page model
  // and stop. Returns at once.
  void End();
  // Navigates the top-level browser to url, on the tab's thread (after the
  // add-ons were sited when the thread has just started).
  void Navigate(const std::string& url);
  // Presses a toolbar button (TabAddonSource::PressButton) for this tab on
  // its thread, as a person would in the tab's window; `done` (may be
  // empty) gets the result there.
  void PressToolbarButton(std::u16string text,
                          std::function<void(HRESULT)> done);
  // Runs `task` on the tab's thread.
  void Post(MessageLoop::Task task) { loop_.PostTask(std::move(task)); }

  const std::string& target_id() const { return target_id_; }
  const std::shared_ptr<DevToolsSession>& page_session() const {
    return page_session_;
  }
  MessageLoop& loop() { return loop_; }
  // True once the thread has finished.
  bool ended() const { return ended_.load(); }

  // --- Tab thread ---
  const std::shared_ptr<ChromiumTab>& page() const { return page_; }
  // The site handed to the add-ons; null before the thread set it up and
  // after the end.
  CTabSite* site() const { return site_.get(); }

 private:
  void ThreadMain();

  std::shared_ptr<DevToolsSession> page_session_;
  std::string target_id_;
  HostServices& services_;
  TabAddonSource* addon_source_;
  EndedCallback on_ended_;
  ConnectionSource connection_;
  bool headless_;
  RealMessageLoop loop_;
  std::shared_ptr<ChromiumTab> page_;
  std::atomic<bool> ended_{false};
  // Tab thread.
  bool ending_ = false;
  ComPtr<CTabSite> site_;
  std::thread thread_;
};

}  // namespace corvane

#endif  // BROWSER_HOST_HOST_TAB_H_
