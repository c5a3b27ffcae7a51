// FrameNavigation: where one frame of a Chromium tab is in its navigation,
// and the pure transition function over what the browser reports about it.
//
// A navigation of a frame goes
//
//   kSettled --Started--> kAnnounced --Navigated--> kNavigated --+
//      ^                      |                        |  (top frame, its
//      |                      |                        |  content loaded,
//      |                      |                        v  worlds unknown)
//      |                      |                   kAskingWorlds
//      +------ commit --------+------------------------+
//
// kAnnounced: BeforeNavigate2 was raised (the frame started navigating, or
// the browser reported a commit nobody announced). kNavigated: the browser
// reported the commit (frameNavigated) before the new document's worlds
// were there; NavigateComplete2 waits for them. kAskingWorlds: the top
// frame's content loaded and its new document's worlds were still not
// reported (seen after process swaps): the session was asked once to
// report its worlds again, and the commit waits for that answer.
//
// The commit (NavigateComplete2, back to kSettled) comes from the first of:
// the new document ready (its page script's world and its main world, of a
// real origin unless the browser reported the commit already); the
// browser's commit event when the new document is there already; the
// frame's content loaded or its load ended after the commit event (for the
// top frame, once its worlds were asked for); a descendant frame reporting
// (a frame navigates inside its parent's committed document).
//
// DocumentComplete is owed from the commit until the frame stops loading.
// A frame that stops loading before its commit is raised completes with
// the commit, and its frames' events no longer wait for it.
//
// The transition function knows nothing of sessions or sinks: the tab
// turns the protocol's events into NavigationEvents, describes the frame's
// current document (DocumentFacts), and carries out the returned effects
// in order. Value type; no threads.
#ifndef BROWSER_PAGE_FRAME_NAVIGATION_H_
#define BROWSER_PAGE_FRAME_NAVIGATION_H_

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

enum class NavigationState {
  kSettled,
  kAnnounced,
  kNavigated,
  kAskingWorlds,
};

const char* NavigationStateName(NavigationState state);

// The frame's current document as the tab sees it. A document is named by
// a serial the tab gives each document it makes for the frame (0: none).
struct DocumentFacts {
  uint64_t serial = 0;
  bool open = false;
  // The document has the page's own world too.
  bool has_main = false;
  // The origin of the frame's main world is a committed document's (not
  // empty, not the provisional "://").
  bool real_origin = false;
};

struct NavigationEvent {
  enum class Kind {
    // frameStartedNavigating to another document (url, loader).
    kStarted,
    // A sink cancelled the BeforeNavigate2 just raised for kStarted.
    kCancelled,
    // frameNavigated (url with its fragment, loader).
    kNavigated,
    // frameStartedLoading.
    kStartedLoading,
    // lifecycleEvent DOMContentLoaded or load.
    kContentLoaded,
    // frameStoppedLoading.
    kStoppedLoading,
    // The tab made a new document for the frame (its page script's world
    // appeared); `document` describes it.
    kDocumentMade,
    // The frame's document got its main world; `document` describes it.
    kMainWorldJoined,
    // The session answered the request to report its worlds again, made
    // for `loader`.
    kWorldsAnswered,
    // A frame below this one reported: this frame's document is committed.
    kDescendantReported,
  };
  Kind kind = Kind::kStarted;
  // Defaulted, so an event of only a kind is written {Kind::kX}.
  std::string url = {};
  std::string loader = {};
};

struct NavigationEffect {
  enum class Kind {
    // Raise the pending commits of the frame's ancestors, outermost first.
    kCommitAncestors,
    // Raise BeforeNavigate2 for `url` (kStarted: then report kCancelled
    // when a sink cancelled).
    kBeforeNavigate,
    // Send Page.stopLoading to the frame's session.
    kStopLoading,
    // The frame's events wait no longer (if they were held for it).
    kEndWait,
    // The navigation commits without its new document (its worlds not
    // reported yet): the document the frame had when it started ends, so
    // nobody reads or changes the page that was left; the frame has no
    // document until the new one's worlds come.
    kEndOldDocument,
    // Raise NavigateComplete2 for `url`.
    kNavigateComplete,
    // The frame's load ended: DownloadComplete (for the top frame, or when
    // the tab no longer loads), then DocumentComplete for `url` when
    // `document_complete`.
    kComplete,
    // Switch the session's runtime events off and on (the bindings given
    // again) and report kWorldsAnswered for `loader` when it answered.
    kAskWorlds,
  };
  Kind kind;
  std::string url;
  std::string loader;
  bool document_complete = false;
};

struct FrameNavigation {
  NavigationState state = NavigationState::kSettled;
  // The top-level frame (only its missing worlds are asked for).
  bool top = false;
  // The frame is loading (between frameStartedLoading and
  // frameStoppedLoading).
  bool loading = false;
  // The load ended before the pending navigation's commit was raised.
  bool load_ended = false;
  // NavigateComplete2 was raised and DocumentComplete not yet.
  bool complete_owed = false;
  // The committed address, and the pending navigation's.
  std::string url;
  std::string pending_url;
  // The loader of kStarted, of kNavigated, of the raised commit, and the
  // one the worlds were last asked for.
  std::string pending_loader;
  std::string navigated_loader;
  std::string committed_loader;
  std::string worlds_asked_loader;
  // The document the frame had when the pending navigation started (0:
  // none, or a commit nobody announced: any open document is the new one).
  uint64_t document_at_start = 0;
  // The document made while the current navigation was under way (0: none).
  uint64_t fresh_document = 0;

  // A navigation is announced and not committed.
  bool pending() const { return state != NavigationState::kSettled; }
  // The pending navigation has its new document, with its main world.
  bool HasNewDocument(const DocumentFacts& document) const;
  // A navigation is under way whose new document the frame's frames'
  // events must wait for.
  bool AwaitsNewDocument(const DocumentFacts& document) const;
};

struct NavigationStep {
  FrameNavigation next;
  std::vector<NavigationEffect> effects;
};

// The frame's navigation after `event`, with what the tab must do, in
// order. `document` is the frame's current document when the event came.
NavigationStep Transition(const FrameNavigation& navigation,
                          const NavigationEvent& event,
                          const DocumentFacts& document);

}  // namespace corvane

#endif  // BROWSER_PAGE_FRAME_NAVIGATION_H_
