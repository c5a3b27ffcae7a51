/*
 * Checks the frame navigation state machine as a table. Each case builds a FrameNavigation in one
 * state and passes Transition one event with facts about the frame's current document. It then
 * compares the next state's name, the effects rendered as short strings by Describe, and whether
 * the frame's child frames still wait for a new document. Settled, Announced, Navigated and Asking
 * build the starting frames, each adding fields to the one before it, and With changes a copy for
 * a one-off variation. Further tests follow single fields across steps: the committed loader and
 * address, the fresh document number and the loading flag.
 */
#include "browser/page/frame_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Event = NavigationEvent::Kind;
using State = NavigationState;

std::string Describe(const NavigationEffect& effect) {
  using Kind = NavigationEffect::Kind;
  switch (effect.kind) {
    case Kind::kCommitAncestors:
      return "ancestors";
    case Kind::kBeforeNavigate:
      return "BN2 " + effect.url;
    case Kind::kStopLoading:
      return "stop";
    case Kind::kEndWait:
      return "end wait";
    case Kind::kEndOldDocument:
      return "end old";
    case Kind::kNavigateComplete:
      return "NC2 " + effect.url;
    case Kind::kComplete:
      // One kind covers two outcomes: document_complete picks "DC " for a DocumentComplete and
      // "load end " for a plain end of loading, as the last two StoppedLoading cases expect.
      return std::string(effect.document_complete ? "DC " : "load end ") +
             effect.url;
    case Kind::kAskWorlds:
      return "ask " + effect.loader;
  }
  // Reached only for a kind value outside those listed above.
  return "?";
}

// Frames in the states the cases start from. Document 1 is the one the
// frame had when its navigation started; document 2 a later one.
FrameNavigation Settled(bool top = true) {
  FrameNavigation nav;
  nav.top = top;
  nav.loading = true;
  nav.url = "http://a.test/";
  nav.committed_loader = "L0";
  return nav;
}
FrameNavigation Announced(bool top = true) {
  FrameNavigation nav = Settled(top);
  nav.state = State::kAnnounced;
  nav.pending_url = "http://b.test/";
  nav.pending_loader = "L1";
  nav.document_at_start = 1;
  return nav;
}
// The commit event for loader L1 has arrived, but the new document has not.
FrameNavigation Navigated(bool top = true) {
  FrameNavigation nav = Announced(top);
  nav.state = State::kNavigated;
  nav.navigated_loader = "L1";
  return nav;
}
// The worlds were asked for the same loader that navigated; an answer commits only when its loader
// matches, as the case that moves both fields to L2 shows.
FrameNavigation Asking() {
  FrameNavigation nav = Navigated();
  nav.state = State::kAskingWorlds;
  nav.worlds_asked_loader = "L1";
  return nav;
}
// Takes the frame by value, so a case can change one field of a builder's result inline without
// naming a variable.
template <typename Change>
FrameNavigation With(FrameNavigation nav, Change change) {
  change(nav);
  return nav;
}

// Each fact set is a document number (1 the document the navigation started from, 2 a later one)
// and three flags, which the cases clear one at a time. The second is cleared for a document
// already closed, the third for one without its main world, and the fourth for a provisional one.
// kNoDocument leaves every field at zero and is used where the frame has no document.
constexpr DocumentFacts kNoDocument{};
constexpr DocumentFacts kOldDocument{1, true, true, true};
constexpr DocumentFacts kNewDocument{2, true, true, true};
constexpr DocumentFacts kNewProvisional{2, true, true, false};
constexpr DocumentFacts kNewWithoutMain{2, true, false, true};

// One row of the table: the starting frame and the event with its document facts, then the
// expected next state and the effects in the order raised.
struct Case {
  const char* name;
  FrameNavigation from;
  NavigationEvent event;
  DocumentFacts document;
  State state;
  std::vector<std::string> effects;
  // The frame's frames' events wait for its new document afterwards.
  bool awaits;
};

// All transitions share one test, and each row is checked independently of the others.
TEST(FrameNavigationTest, Transitions) {
  const std::string b = "http://b.test/";
  // A commit's effects in order: ancestors committed, the child frames' wait ended, then
  // NavigateComplete2 for the new address.
  const std::vector<std::string> kCommit = {"ancestors", "end wait",
                                            "NC2 " + b};
  // A commit while the frame still has the document the navigation started
  // from: that document ends before NavigateComplete2.
  const std::vector<std::string> kCommitLeavingOld = {"ancestors", "end wait",
                                                      "end old", "NC2 " + b};
  auto commit_after = [&](std::vector<std::string> first) {
    first.insert(first.end(), kCommit.begin(), kCommit.end());
    return first;
  };
  // An unannounced commit with an open document commits at once after raising BN2, while with no
  // document it waits. On content loaded or load end, the top frame asks its worlds, while a child
  // frame commits directly. A load that ends before the commit sets load_ended, so the later
  // commit adds DC. Only the commits paired with kOldDocument after worlds or content events add
  // "end old".
  const Case kCases[] = {
      {"a start is announced; the document it starts from is not the new "
       "one",
       Settled(),
       {Event::kStarted, b, "L1"},
       kOldDocument,
       State::kAnnounced,
       {"ancestors", "BN2 " + b},
       true},
      {"a cancelled start stops the load",
       Announced(),
       {Event::kCancelled},
       kOldDocument,
       State::kSettled,
       {"stop"},
       false},
      {"a cancel with nothing announced does nothing",
       Settled(),
       {Event::kCancelled},
       kOldDocument,
       State::kSettled,
       {},
       false},
      {"the commit event before the new document waits for it",
       Announced(),
       {Event::kNavigated, b, "L1"},
       kOldDocument,
       State::kNavigated,
       {"ancestors"},
       true},
      {"the commit event after the new document commits",
       Announced(),
       {Event::kNavigated, b, "L1"},
       kNewDocument,
       State::kSettled,
       commit_after({"ancestors"}),
       false},
      {"a commit nobody announced is announced; any open document is new",
       Settled(),
       {Event::kNavigated, b, "L1"},
       kOldDocument,
       State::kSettled,
       commit_after({"ancestors", "BN2 " + b}),
       false},
      {"an unannounced commit with no document waits for it",
       Settled(),
       {Event::kNavigated, b, "L1"},
       kNoDocument,
       State::kNavigated,
       {"ancestors", "BN2 " + b},
       true},
      {"the commit event of a commit raised already changes nothing",
       Settled(),
       {Event::kNavigated, "http://a.test/#x", "L0"},
       kOldDocument,
       State::kSettled,
       {},
       false},
      {"the same commit event again keeps the question for the worlds",
       Asking(),
       {Event::kNavigated, b, "L1"},
       kNoDocument,
       State::kAskingWorlds,
       {"ancestors"},
       true},
      {"another commit event ends the question",
       Asking(),
       {Event::kNavigated, b, "L2"},
       kNoDocument,
       State::kNavigated,
       {"ancestors"},
       true},
      {"a new document of a real origin commits the announced navigation",
       Announced(),
       {Event::kDocumentMade},
       kNewDocument,
       State::kSettled,
       kCommit,
       false},
      {"a provisional document does not",
       Announced(),
       {Event::kDocumentMade},
       kNewProvisional,
       State::kAnnounced,
       {},
       false},
      {"after the commit event, any origin commits",
       Navigated(),
       {Event::kMainWorldJoined},
       kNewProvisional,
       State::kSettled,
       kCommit,
       false},
      {"a document without its main world does not commit",
       Navigated(),
       {Event::kDocumentMade},
       kNewWithoutMain,
       State::kNavigated,
       {},
       true},
      {"a document made with nothing under way commits nothing",
       Settled(),
       {Event::kDocumentMade},
       kNewDocument,
       State::kSettled,
       {},
       false},
      {"the top frame's content loaded without worlds: they are asked for",
       Navigated(),
       {Event::kContentLoaded},
       kNoDocument,
       State::kAskingWorlds,
       {"ask L1"},
       true},
      {"a frame's content loaded without worlds: it commits",
       Navigated(/*top=*/false),
       {Event::kContentLoaded},
       kNoDocument,
       State::kSettled,
       kCommit,
       false},
      {"asked once: the load event does not ask again",
       Asking(),
       {Event::kContentLoaded},
       kNoDocument,
       State::kAskingWorlds,
       {},
       true},
      {"asked and answered: the next content event commits",
       With(Navigated(), [](auto& n) { n.worlds_asked_loader = "L1"; }),
       {Event::kContentLoaded},
       kNoDocument,
       State::kSettled,
       kCommit,
       false},
      {"the answer commits",
       Asking(),
       {Event::kWorldsAnswered, "", "L1"},
       kNoDocument,
       State::kSettled,
       kCommit,
       false},
      {"an answer for another navigation does not",
       With(Asking(),
            [](auto& n) { n.navigated_loader = n.worlds_asked_loader = "L2"; }),
       {Event::kWorldsAnswered, "", "L1"},
       kNoDocument,
       State::kAskingWorlds,
       {},
       true},
      {"content loaded before the commit event changes nothing",
       Announced(),
       {Event::kContentLoaded},
       kNoDocument,
       State::kAnnounced,
       {},
       true},
      {"a load ending before the commit completes with it; frames no longer "
       "wait",
       Announced(),
       {Event::kStoppedLoading},
       kNoDocument,
       State::kAnnounced,
       {"end wait"},
       false},
      {"... and the commit then completes the load",
       With(Announced(), [](auto& n) { n.load_ended = true; }),
       {Event::kDocumentMade},
       kNewDocument,
       State::kSettled,
       {"ancestors", "end wait", "NC2 " + b, "DC " + b},
       false},
      {"a load ending after the commit event, top frame: worlds asked for",
       Navigated(),
       {Event::kStoppedLoading},
       kNoDocument,
       State::kAskingWorlds,
       {"ask L1", "end wait"},
       false},
      {"a load ending after the commit event, frame: commit and complete",
       With(Navigated(false), [](auto& n) { n.complete_owed = true; }),
       {Event::kStoppedLoading},
       kNoDocument,
       State::kSettled,
       {"ancestors", "end wait", "NC2 " + b, "DC " + b},
       false},
      {"a committed load ends: DocumentComplete",
       With(Settled(), [](auto& n) { n.complete_owed = true; }),
       {Event::kStoppedLoading},
       kOldDocument,
       State::kSettled,
       {"DC http://a.test/"},
       false},
      {"a load with no commit owed ends: only the load's end",
       Settled(),
       {Event::kStoppedLoading},
       kOldDocument,
       State::kSettled,
       {"load end http://a.test/"},
       false},
      {"a frame below reporting commits the announced navigation (the "
       "document it started from may be the new one: not ended)",
       Announced(),
       {Event::kDescendantReported},
       kOldDocument,
       State::kSettled,
       kCommit,
       false},
      {"the answer commits with only the old document: it ends",
       Asking(),
       {Event::kWorldsAnswered, "", "L1"},
       kOldDocument,
       State::kSettled,
       kCommitLeavingOld,
       false},
      {"asked and answered, the next content event with only the old "
       "document: it ends",
       With(Navigated(), [](auto& n) { n.worlds_asked_loader = "L1"; }),
       {Event::kContentLoaded},
       kOldDocument,
       State::kSettled,
       kCommitLeavingOld,
       false},
      {"a frame's content loaded with the document it started from: not "
       "ended (its worlds may have passed its held events)",
       Navigated(/*top=*/false),
       {Event::kContentLoaded},
       kOldDocument,
       State::kSettled,
       kCommit,
       false},
      {"an old document closed already is not ended again",
       Asking(),
       {Event::kWorldsAnswered, "", "L1"},
       DocumentFacts{1, false, true, true},
       State::kSettled,
       kCommit,
       false},
      {"... with nothing under way, nothing",
       Settled(),
       {Event::kDescendantReported},
       kOldDocument,
       State::kSettled,
       {},
       false},
  };
  // SCOPED_TRACE tags every failure with the case's name, since all the rows run inside one test.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const NavigationStep step = Transition(c.from, c.event, c.document);
    // States are compared by name so a failure prints text; wrapping one side in std::string makes
    // EXPECT_EQ compare the texts rather than two pointers.
    EXPECT_EQ(NavigationStateName(step.next.state),
              std::string(NavigationStateName(c.state)));
    std::vector<std::string> effects;
    for (const NavigationEffect& effect : step.effects) {
      effects.push_back(Describe(effect));
    }
    EXPECT_EQ(effects, c.effects);
    // The next frame is asked about waiting with the same document facts the event came with.
    EXPECT_EQ(step.next.AwaitsNewDocument(c.document), c.awaits);
  }
}

// Follows the fields a commit writes. On the document-made path, the pending loader L1 and address
// become the committed ones, a completion is owed and document_at_start returns to 0. From a
// commit event, the event's own loader and address are used.
TEST(FrameNavigationTest, ACommitRecordsItsLoaderAndAddressAndOwesCompletion) {
  // The commit raised from the new document uses the announced loader;
  // from the commit event, the event's.
  NavigationStep step =
      Transition(Announced(), {Event::kDocumentMade}, kNewDocument);
  EXPECT_EQ(step.next.committed_loader, "L1");
  EXPECT_EQ(step.next.url, "http://b.test/");
  EXPECT_TRUE(step.next.complete_owed);
  EXPECT_EQ(step.next.document_at_start, 0u);
  // Navigated holds navigated_loader L1, yet the event's L9 is what gets committed.
  step = Transition(Navigated(), {Event::kNavigated, "http://b.test/#f", "L9"},
                    kNewDocument);
  EXPECT_EQ(step.next.committed_loader, "L9");
  EXPECT_EQ(step.next.url, "http://b.test/#f");
  // The commit event of that navigation coming later changes only the
  // address.
  step = Transition(step.next, {Event::kNavigated, "http://b.test/#g", "L9"},
                    kNewDocument);
  EXPECT_TRUE(step.effects.empty());
  EXPECT_EQ(step.next.url, "http://b.test/#g");
}

// fresh_document records a document made while a navigation is under way. It records 2 here even
// when the document lacks its main world and so commits nothing; with nothing under way it stays
// 0.
TEST(FrameNavigationTest, DocumentsMadeDuringANavigationAreItsFreshOnes) {
  NavigationStep step =
      Transition(Announced(), {Event::kDocumentMade}, kNewWithoutMain);
  EXPECT_EQ(step.next.fresh_document, 2u);
  step = Transition(Settled(), {Event::kDocumentMade}, kNewWithoutMain);
  EXPECT_EQ(step.next.fresh_document, 0u);
  // A new start forgets the last navigation's.
  step = Transition(With(Announced(), [](auto& n) { n.fresh_document = 2; }),
                    {Event::kStarted, "http://c.test/", "L3"}, kNewDocument);
  // The new start clears the last navigation's fresh document and takes the open document's
  // number, 2, as the one it starts from.
  EXPECT_EQ(step.next.fresh_document, 0u);
  EXPECT_EQ(step.next.document_at_start, 2u);
}

// loading follows only the load start and stop events.
TEST(FrameNavigationTest, LoadingFollowsTheFramesLoadEvents) {
  FrameNavigation nav = Settled();
  // Cleared first, so the start event has something to set.
  nav.loading = false;
  nav = Transition(nav, {Event::kStartedLoading}, kOldDocument).next;
  EXPECT_TRUE(nav.loading);
  nav = Transition(nav, {Event::kStoppedLoading}, kOldDocument).next;
  EXPECT_FALSE(nav.loading);
}

}  // namespace
}  // namespace corvane
