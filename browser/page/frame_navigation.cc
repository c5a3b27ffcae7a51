#include "browser/page/frame_navigation.h"

namespace corvane {
namespace {

using Effect = NavigationEffect::Kind;
using Event = NavigationEvent::Kind;

void Add(std::vector<NavigationEffect>& effects, Effect kind,
         std::string url = {}, std::string loader = {},
         bool document_complete = false) {
  effects.push_back(
      {kind, std::move(url), std::move(loader), document_complete});
}

void Complete(FrameNavigation& nav, std::vector<NavigationEffect>& effects) {
  const bool document_complete = nav.complete_owed;
  nav.complete_owed = false;
  Add(effects, Effect::kComplete, nav.url, {}, document_complete);
}

// The pending navigation committed with `loader`: NavigateComplete2, after
// the ancestors' commits (and the end of the document the navigation
// started from, when `end_old`); a load that ended before completes now.
void Commit(FrameNavigation& nav, const std::string& loader,
            std::vector<NavigationEffect>& effects, bool end_old = false) {
  Add(effects, Effect::kCommitAncestors);
  nav.url = nav.pending_url;
  nav.state = NavigationState::kSettled;
  nav.document_at_start = 0;
  Add(effects, Effect::kEndWait);
  if (end_old) Add(effects, Effect::kEndOldDocument);
  nav.committed_loader = loader;
  nav.complete_owed = true;
  Add(effects, Effect::kNavigateComplete, nav.url);
  if (nav.load_ended) {
    nav.load_ended = false;
    Complete(nav, effects);
  }
}

// The top frame commits after its worlds were asked for. Asking has every
// world there reported again, so a frame still holding the document its
// navigation started from has no new one: that document ends. (Only here:
// a frame's worlds may pass its own held navigation events, so elsewhere
// the document the navigation started from may well be the new one.)
void CommitAfterAsking(FrameNavigation& nav, const std::string& loader,
                       const DocumentFacts& document,
                       std::vector<NavigationEffect>& effects) {
  const bool old_left = nav.document_at_start != 0 && document.open &&
                        document.serial == nav.document_at_start;
  Commit(nav, loader, effects, old_left);
}

// The frame's content loaded, or its load ended, after the commit event
// and with no new document seen: a frame's document may well have no
// worlds yet then, so it commits; the top frame's worlds are asked for
// once per navigation first.
void CommitWhenWorldsKnown(FrameNavigation& nav, const DocumentFacts& document,
                           std::vector<NavigationEffect>& effects) {
  const std::string loader = nav.navigated_loader;
  if (!nav.top) {
    Commit(nav, loader, effects);
    return;
  }
  if (nav.worlds_asked_loader == loader) {
    if (nav.state != NavigationState::kAskingWorlds) {
      CommitAfterAsking(nav, loader, document, effects);
    }
    return;
  }
  nav.worlds_asked_loader = loader;
  nav.state = NavigationState::kAskingWorlds;
  Add(effects, Effect::kAskWorlds, {}, loader);
}

// The frame's document has both worlds now: a document of the pending
// navigation has committed, whether or not the browser's commit event came
// first (before it, only a document of a real origin is the new one).
void DocumentReady(FrameNavigation& nav, const DocumentFacts& document,
                   std::vector<NavigationEffect>& effects) {
  switch (nav.state) {
    case NavigationState::kSettled:
      return;
    case NavigationState::kAnnounced:
      if (document.real_origin) Commit(nav, nav.pending_loader, effects);
      return;
    case NavigationState::kNavigated:
    case NavigationState::kAskingWorlds:
      Commit(nav, nav.navigated_loader, effects);
      return;
  }
}

bool AfterCommitEvent(NavigationState state) {
  return state == NavigationState::kNavigated ||
         state == NavigationState::kAskingWorlds;
}

}  // namespace

const char* NavigationStateName(NavigationState state) {
  switch (state) {
    case NavigationState::kSettled:
      return "settled";
    case NavigationState::kAnnounced:
      return "announced";
    case NavigationState::kNavigated:
      return "navigated";
    case NavigationState::kAskingWorlds:
      return "asking-worlds";
  }
  return "?";
}

bool FrameNavigation::HasNewDocument(const DocumentFacts& document) const {
  return document.open && document.has_main &&
         document.serial != document_at_start;
}

bool FrameNavigation::AwaitsNewDocument(const DocumentFacts& document) const {
  return pending() && !load_ended && !HasNewDocument(document);
}

NavigationStep Transition(const FrameNavigation& navigation,
                          const NavigationEvent& event,
                          const DocumentFacts& document) {
  NavigationStep step{navigation, {}};
  FrameNavigation& nav = step.next;
  std::vector<NavigationEffect>& effects = step.effects;
  switch (event.kind) {
    case Event::kStarted:
      Add(effects, Effect::kCommitAncestors);
      nav.state = NavigationState::kAnnounced;
      nav.load_ended = false;
      nav.document_at_start = document.serial;
      nav.fresh_document = 0;
      nav.pending_url = event.url;
      nav.pending_loader = event.loader;
      Add(effects, Effect::kBeforeNavigate, nav.pending_url);
      break;

    case Event::kCancelled:
      if (nav.state != NavigationState::kAnnounced) break;
      nav.state = NavigationState::kSettled;
      Add(effects, Effect::kStopLoading);
      break;

    case Event::kNavigated:
      if (!event.loader.empty() && event.loader == nav.committed_loader) {
        nav.url = event.url;  // raised already when its document appeared
        break;
      }
      Add(effects, Effect::kCommitAncestors);
      if (!nav.pending()) {
        // Unannounced: the old document's worlds are cleared before the
        // commit is reported, so an open document here is the new one.
        Add(effects, Effect::kBeforeNavigate, event.url);
        nav.state = NavigationState::kAnnounced;
        nav.load_ended = false;
        nav.document_at_start = 0;
      }
      nav.pending_url = event.url;
      if (nav.HasNewDocument(document)) {
        Commit(nav, event.loader, effects);
        break;
      }
      // The same commit reported again leaves a request for its worlds
      // under way.
      if (!(nav.state == NavigationState::kAskingWorlds &&
            nav.navigated_loader == event.loader)) {
        nav.state = NavigationState::kNavigated;
      }
      nav.navigated_loader = event.loader;
      break;

    case Event::kStartedLoading:
      nav.loading = true;
      break;

    case Event::kContentLoaded:
      if (AfterCommitEvent(nav.state))
        CommitWhenWorldsKnown(nav, document, effects);
      break;

    case Event::kStoppedLoading:
      nav.loading = false;
      if (AfterCommitEvent(nav.state))
        CommitWhenWorldsKnown(nav, document, effects);
      if (nav.pending()) {
        // Complete when the commit is raised; the frame's frames' events
        // wait no longer.
        nav.load_ended = true;
        Add(effects, Effect::kEndWait);
        break;
      }
      Complete(nav, effects);
      break;

    case Event::kDocumentMade:
      nav.fresh_document = nav.pending() ? document.serial : 0;
      if (document.has_main) DocumentReady(nav, document, effects);
      break;

    case Event::kMainWorldJoined:
      DocumentReady(nav, document, effects);
      break;

    case Event::kWorldsAnswered:
      if (nav.state == NavigationState::kAskingWorlds &&
          nav.worlds_asked_loader == event.loader &&
          nav.navigated_loader == event.loader) {
        CommitAfterAsking(nav, event.loader, document, effects);
      }
      break;

    case Event::kDescendantReported:
      if (nav.pending()) Commit(nav, nav.pending_loader, effects);
      break;
  }
  return step;
}

}  // namespace corvane
