// ChromiumTab: the page model of one Chromium tab (a page target and the
// out-of-process frames attached under it), over the DevTools protocol.
//
// Attach prepares a page target's session before it runs any script: the
// page script (in a world of its own) and the script-object bridge (in the
// page's world) are registered for every new document with their
// bindings, and the Page and Runtime domains are enabled. Out-of-process
// frames get the same on their own session (AttachFrameTarget), before
// they are resumed. Same-site frames report on the page's session.
//
// From the sessions' events the tab keeps one record per frame (its
// session, its current FrameDocument, its browser object, loading state)
// and raises the browser events on the top-level browser's sinks:
// BeforeNavigate2 when a frame starts a navigation to another document,
// NavigateComplete2 when it committed, DocumentComplete when the frame
// stopped loading (preceded by DownloadComplete, with Busy false by then,
// for the top level and for a frame that ends the tab's loading, such as a
// frame added to a loaded page). Calls of page script to published script
// objects (binding calls of the page's world) are routed to the object
// published in the calling frame's current document, with the frame's origin as
// the browser reports it; a call whose claimed origin differs, or that names no
// published object or member, is rejected.
//
// Where each frame is in its navigation is a FrameNavigation, moved on only
// by Transition (frame_navigation.h, the states and their order): the tab
// turns the sessions' events into navigation events, and carries out what
// each transition returns (raising the events above, committing the
// ancestors, asking for worlds, ending the held events' wait). Which world
// belongs to which document stays here.
//
// Ownership: the host owns the tab (shared); the browser objects and
// documents refer to it weakly. Threads: Attach, AttachFrameTarget,
// OwnsSession and DetachSession may be called from any thread (the
// connection's reader thread included); everything else, and every event,
// runs on the tab's loop thread.
#ifndef BROWSER_PAGE_CHROMIUM_TAB_H_
#define BROWSER_PAGE_CHROMIUM_TAB_H_

#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/com/unknown.h"
#include "base/mutex.h"
#include "browser/devtools/devtools_session.h"
#include "browser/page/frame_document.h"
#include "browser/page/frame_navigation.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/web_browser.h"

namespace corvane {

class CChromiumBrowser;

// The window handles a tab's browsers report (from the window substrate).
struct TabWindows {
  WindowId frame = 0;
  WindowId tab = 0;
  WindowId content = 0;
};

class ChromiumTab : public std::enable_shared_from_this<ChromiumTab> {
 public:
  // The world name of the page script and its binding.
  static constexpr char kPageWorld[] = "corvane";
  static constexpr char kPageBinding[] = "corvanePageBinding";

  // Prepares `page` (a page target's session, not yet resumed) and
  // subscribes to its events on `loop`. Sends only. `loop` must outlive the
  // tab.
  static std::shared_ptr<ChromiumTab> Attach(
      std::shared_ptr<DevToolsSession> page, MessageLoop& loop,
      TabWindows windows = {});
  ~ChromiumTab();
  ChromiumTab(const ChromiumTab&) = delete;
  ChromiumTab& operator=(const ChromiumTab&) = delete;

  // An out-of-process frame of this tab (its target's session, not yet
  // resumed). Sends only.
  void AttachFrameTarget(std::shared_ptr<DevToolsSession> session);
  // Whether the session is the page's or one of its frames'.
  bool OwnsSession(const std::string& session_id) const;
  // The session ended (target gone); for the page's session the tab
  // closes (OnQuit).
  void DetachSession(const std::string& session_id);

  // --- Tab thread ---

  // The top-level browser.
  ComPtr<IWebBrowser> browser();
  // The page's-world half of the script objects with this tab's names, as
  // it runs in every new document (and as the host puts it into a world
  // where the browser did not run it).
  std::string MainWorldSource() const;
  // The current document of a frame; null when none.
  std::shared_ptr<FrameDocument> DocumentOfFrame(
      const std::string& frame_id) const;
  // The top-level frame's id (the page target's id).
  const std::string& top_frame_id() const { return top_frame_id_; }
  const std::shared_ptr<DevToolsSession>& page_session() const { return page_; }
  MessageLoop& loop() const { return loop_; }
  const TabWindows& windows() const { return windows_; }
  // The window handles the browsers report from now on (the host makes
  // the tab's windows on its desktop once the tab's thread runs).
  void SetWindows(TabWindows windows) { windows_ = windows; }

  // For the browser objects.
  bool IsLoading() const;
  HRESULT Navigate(const std::string& frame_id, std::u16string_view url,
                   const Bstr& post_data);
  uint32_t AddBrowserSink(ComPtr<IWebBrowserEvents> sink);
  bool RemoveBrowserSink(uint32_t cookie);
  // Sends one posted key message to the focused frame (when the tab pumps).
  void PostKey(const KeyMessage& message);

  // The top document reported the tab shown or hidden: WindowStateChanged
  // (user-visible and enabled, or enabled only), when it changed.
  void OnVisibility(const FrameDocument& document, bool visible);

  // Fires OnQuit and lets go of every document, browser and sink. The
  // tab's sessions stop reporting to it, and their events and replies no
  // longer go to the loop (which may end with the tab's thread while a
  // frame's target still runs).
  void Close();
  bool closed() const { return closed_; }

 private:
  struct Frame {
    std::string id;
    std::string parent_id;
    std::shared_ptr<DevToolsSession> session;
    std::shared_ptr<FrameDocument> document;
    // Names `document` for the navigation (see DocumentFacts); 0: none.
    uint64_t document_serial = 0;
    ComPtr<CChromiumBrowser> browser;
    int main_context = 0;
    // The session that reported main_context: a context id means something
    // only on its own session (each renderer process counts its own).
    std::weak_ptr<DevToolsSession> main_session;
    // main_context came after the current document was made, so it
    // belongs to the next document.
    bool main_fresh = false;
    // The current document has its main world.
    bool document_has_main = false;
    std::string origin;
    FrameNavigation navigation;
  };

  ChromiumTab(std::shared_ptr<DevToolsSession> page, MessageLoop& loop,
              TabWindows windows);
  // Sends the scripts, bindings and domain switches to a session and
  // subscribes to its events.
  void Prepare(const std::shared_ptr<DevToolsSession>& session);
  // Events of a frame whose parent's new document has not appeared yet are
  // held (with every later event but those that can make that document
  // appear) and replayed in order once the parent committed, so the
  // parent's NavigateComplete2 comes first and finds its document.
  void OnEvent(const std::shared_ptr<DevToolsSession>& session,
               const DevToolsEvent& event);
  void Dispatch(const std::shared_ptr<DevToolsSession>& session,
                const DevToolsEvent& event);
  // Whether the event must wait for an ancestor's document (and which).
  bool MustWait(const DevToolsEvent& event);
  bool PassesWhileWaiting(const DevToolsEvent& event) const;
  void ReplayHeld();
  // The frame's current document, as its navigation sees it.
  DocumentFacts FactsOf(const Frame& frame) const;
  // A navigation of the frame is under way whose new document its frames'
  // events must wait for.
  bool AwaitsNewDocument(const Frame& frame) const;
  // Moves the frame's navigation on by `event` and carries out what the
  // transition asks for, in order (see frame_navigation.h).
  void Step(Frame& frame, const NavigationEvent& event);
  // Carries out one effect of the frame's last transition; true when it
  // raised BeforeNavigate2 and a sink cancelled it.
  bool Apply(Frame& frame, const NavigationEffect& effect);
  void OnContextCreated(const std::shared_ptr<DevToolsSession>& session,
                        const Json::Value& context);
  void OnContextDestroyed(const DevToolsSession& session, int id);
  void OnContextsCleared(const std::shared_ptr<DevToolsSession>& session);
  void OnBindingCalled(const DevToolsSession& session,
                       const Json::Value& params);
  void OnScriptCall(const std::shared_ptr<FrameDocument>& document,
                    const Json::Value& message);
  void OnNavigated(const std::shared_ptr<DevToolsSession>& session,
                   const Json::Value& frame);
  // Raises NavigateComplete2 for the pending navigations of the frame's
  // ancestors, outermost first (a frame navigates inside its parent's
  // committed document, whether or not the parent's commit event came
  // first).
  void CommitAncestors(const Frame& frame);
  // Asks the browser to report the frame's session's worlds again (a top
  // document committed with none of its worlds reported, seen after
  // process swaps): switching the session's runtime events off and on
  // makes it report every world there is; the bindings go with the
  // switch, so they are given again. The answer moves the navigation on.
  void AskWorlds(const Frame& frame, const std::string& loader);
  // Gives a session the page script's binding (its world, by name) and
  // the script objects' binding (every world).
  void AddBindings(const std::shared_ptr<DevToolsSession>& session);
  // The frame's load ended: DownloadComplete when the tab's download
  // activity ended, then DocumentComplete when one is owed.
  void Complete(Frame& frame, const std::string& url, bool document_complete);
  void OnDetached(const std::string& frame_id, bool swapped);

  Frame& FrameOf(const std::string& frame_id,
                 const std::shared_ptr<DevToolsSession>& session);
  ComPtr<CChromiumBrowser> BrowserOf(Frame& frame);
  std::shared_ptr<FrameDocument> DocumentOfContext(
      const DevToolsSession& session, int context, bool page_world);
  // The sinks, copied (a sink may unadvise while events are delivered).
  std::vector<ComPtr<IWebBrowserEvents>> Sinks() const;

  std::shared_ptr<DevToolsSession> page_;
  MessageLoop& loop_;
  TabWindows windows_;
  std::string top_frame_id_;
  std::string main_binding_;
  std::string bridge_name_;

  mutable Mutex sessions_mutex_;
  std::set<std::string> session_ids_ GUARDED_BY(sessions_mutex_);
  // Every session the tab prepared, with the tab's subscription on it.
  std::vector<std::pair<std::weak_ptr<DevToolsSession>,
                        DevToolsSession::SubscriptionId>>
      subscriptions_ GUARDED_BY(sessions_mutex_);
  // Tab thread from here on.
  std::map<std::string, std::shared_ptr<DevToolsSession>> sessions_;
  std::map<std::string, Frame> frames_;
  std::vector<std::pair<uint32_t, ComPtr<IWebBrowserEvents>>> sinks_;
  // The frame whose new document the held events wait for ("" when none).
  std::string awaited_frame_;
  std::vector<std::pair<std::shared_ptr<DevToolsSession>, DevToolsEvent>> held_;
  uint32_t next_cookie_ = 1;
  uint64_t next_document_serial_ = 1;
  // Atomic: a reply that comes after Close may run on the reader thread.
  std::atomic<bool> closed_{false};
  bool visible_ = true;
};

}  // namespace corvane

#endif  // BROWSER_PAGE_CHROMIUM_TAB_H_
