/*
 * Drives one browser tab over DevTools sessions: the page's own session and one for each frame
 * target attached later. Each session is prepared with bindings, injected scripts and enabled
 * domains, and its events are handed to the tab's message loop. There they either feed each
 * frame's navigation state machine (Transition), whose effects the tab applies by firing sink
 * events, stopping loads, closing documents or asking for the worlds again, or they make and end
 * FrameDocument objects from the execution contexts the runtime reports. Binding calls from page
 * script are routed to the document of the calling context. While an ancestor frame awaits its new
 * document, navigation events for its descendants are held and later replayed in order. Session
 * ids and subscriptions are guarded by sessions_mutex_, and Close tears everything down once.
 */
#include "browser/page/chromium_tab.h"

#include <iostream>
#include <random>

#include "browser/devtools/json_read.h"
#include "browser/page/chromium_browser.h"
#include "browser/page/chromium_document.h"
#include "browser/page/key_events.h"
#include "browser/page/page_scripts.h"
#include "browser/page/script_call.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// A name page script cannot guess: a prefix and 128 random bits.
std::string RandomName(const char* prefix) {
  // Each of the four draws yields 32 bits, written as 8 hex digits with the low nibble first
  // (0x1234abcd gives "dcba4321"), so the name is the prefix followed by 32 hex characters.
  std::random_device device;
  std::string name = prefix;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = device();
    for (int j = 0; j < 8; ++j, bits >>= 4) name.push_back(kHex[bits & 0xF]);
  }
  return name;
}

// The origin of a committed document (not the provisional empty one).
bool IsRealOrigin(const std::string& origin) {
  return !origin.empty() && origin != "://";
}

// Navigations within the same document keep that document, so MustWait and Dispatch ignore them.
bool IsSameDocument(const std::string& navigation_type) {
  return navigation_type == "sameDocument" ||
         navigation_type == "historySameDocument";
}

}  // namespace

// The tab must already be owned by a shared_ptr when Prepare runs, because Prepare takes
// weak_from_this, which would be empty inside the constructor.
std::shared_ptr<ChromiumTab> ChromiumTab::Attach(
    std::shared_ptr<DevToolsSession> page, MessageLoop& loop,
    TabWindows windows) {
  std::shared_ptr<ChromiumTab> tab(
      new ChromiumTab(std::move(page), loop, windows));
  tab->Prepare(tab->page_);
  return tab;
}

// The top frame's id is the page target's id. Both random names are made once per tab and serve
// all of its sessions.
ChromiumTab::ChromiumTab(std::shared_ptr<DevToolsSession> page,
                         MessageLoop& loop, TabWindows windows)
    : page_(std::move(page)),
      loop_(loop),
      windows_(windows),
      top_frame_id_(page_->target_id()),
      main_binding_(RandomName("cvb")),
      bridge_name_(RandomName("cvo")) {}

ChromiumTab::~ChromiumTab() = default;

// The session id is recorded under the lock so that OwnsSession answers at once, while the session
// map itself is only filled on the loop. The subscription is made before any domain is enabled, so
// no event those domains send is missed. The bindings are added before the scripts, and
// runImmediately also runs the scripts in documents that already exist.
void ChromiumTab::Prepare(const std::shared_ptr<DevToolsSession>& session) {
  {
    MutexLock lock(sessions_mutex_);
    session_ids_.insert(session->session_id());
  }
  std::weak_ptr<ChromiumTab> weak = weak_from_this();
  std::weak_ptr<DevToolsSession> weak_session = session;
  session->SetEventLoop(&loop_);
  // The session joins the tab's table before any of its events run.
  loop_.PostTask([weak, session] {
    if (auto tab = weak.lock()) tab->sessions_[session->session_id()] = session;
  });
  // The handler keeps only weak pointers, so it keeps neither the tab nor the session alive, and
  // it drops events once the tab is closed.
  const DevToolsSession::SubscriptionId subscription =
      session->Subscribe("", [weak, weak_session](const DevToolsEvent& event) {
        auto tab = weak.lock();
        auto session = weak_session.lock();
        if (tab && session && !tab->closed_) tab->OnEvent(session, event);
      });
  {
    MutexLock lock(sessions_mutex_);
    subscriptions_.emplace_back(session, subscription);
  }

  AddBindings(session);

  Json::Value page_script(Json::objectValue);
  page_script["source"] = std::string(PageWorldScript());
  page_script["worldName"] = kPageWorld;
  page_script["runImmediately"] = true;
  session->Send("Page.addScriptToEvaluateOnNewDocument", page_script, nullptr);
  Json::Value main_script(Json::objectValue);
  main_script["source"] = MainWorldSource();
  main_script["runImmediately"] = true;
  session->Send("Page.addScriptToEvaluateOnNewDocument", main_script, nullptr);

  // Runtime.enable comes last; the execution contexts it reports reach the handler subscribed
  // above.
  session->Send("Page.enable", Json::Value(), nullptr);
  Json::Value lifecycle(Json::objectValue);
  lifecycle["enabled"] = true;
  session->Send("Page.setLifecycleEventsEnabled", lifecycle, nullptr);
  session->Send("Runtime.enable", Json::Value(), nullptr);
}

// Only the page binding is limited to the kPageWorld context name. The main binding uses the
// per-tab random name.
void ChromiumTab::AddBindings(const std::shared_ptr<DevToolsSession>& session) {
  Json::Value page_binding(Json::objectValue);
  page_binding["name"] = kPageBinding;
  page_binding["executionContextName"] = kPageWorld;
  session->Send("Runtime.addBinding", page_binding, nullptr);
  Json::Value main_binding(Json::objectValue);
  main_binding["name"] = main_binding_;
  session->Send("Runtime.addBinding", main_binding, nullptr);
}

// Appends a call with the two random names, e.g. ("cvb…", "cvo…");. The names are made of hex
// digits only, so they need no escaping inside the quotes.
std::string ChromiumTab::MainWorldSource() const {
  return std::string(MainWorldScript()) + "(\"" + main_binding_ + "\", \"" +
         bridge_name_ + "\");";
}

void ChromiumTab::AttachFrameTarget(std::shared_ptr<DevToolsSession> session) {
  Prepare(session);
}

// True from Prepare until DetachSession for the same id.
bool ChromiumTab::OwnsSession(const std::string& session_id) const {
  MutexLock lock(sessions_mutex_);
  return session_ids_.count(session_id) != 0;
}

// The id leaves the set at once; the rest happens on the loop. Losing the page's own session
// closes the whole tab. For another session, each frame document reported through it is closed and
// cleared, while the frame entries themselves stay.
void ChromiumTab::DetachSession(const std::string& session_id) {
  {
    MutexLock lock(sessions_mutex_);
    session_ids_.erase(session_id);
  }
  std::weak_ptr<ChromiumTab> weak = weak_from_this();
  loop_.PostTask([weak, session_id] {
    auto tab = weak.lock();
    if (!tab || tab->closed_) return;
    if (tab->page_->session_id() == session_id) {
      tab->Close();
      return;
    }
    tab->sessions_.erase(session_id);
    for (auto& [id, frame] : tab->frames_) {
      if (frame.session && frame.session->session_id() == session_id &&
          frame.document) {
        frame.document->Close();
        frame.document = nullptr;
      }
    }
  });
}

// --- Events ---

void ChromiumTab::OnEvent(const std::shared_ptr<DevToolsSession>& session,
                          const DevToolsEvent& event) {
  // While a wait is on, only events that can end it pass. Otherwise MustWait decides, and it may
  // itself start a wait by setting awaited_frame_. A held event keeps the session it came from.
  if (!awaited_frame_.empty() ? !PassesWhileWaiting(event) : MustWait(event)) {
    held_.emplace_back(session, event);
    return;
  }
  Dispatch(session, event);
  if (!awaited_frame_.empty()) {
    // The wait also ends when the awaited navigation went another way
    // (cancelled, replaced, its frame gone).
    auto it = frames_.find(awaited_frame_);
    if (it == frames_.end() || !AwaitsNewDocument(it->second)) {
      awaited_frame_.clear();
    }
  }
  if (awaited_frame_.empty() && !held_.empty()) ReplayHeld();
}

// Repeats while events were held again during a pass and no wait has started. Once the tab is
// closed, nothing more is dispatched.
void ChromiumTab::ReplayHeld() {
  while (awaited_frame_.empty() && !held_.empty() && !closed_) {
    auto events = std::move(held_);
    held_.clear();
    for (size_t i = 0; i < events.size(); ++i) {
      if (closed_) return;
      // The event that starts a new wait is put back at the front, ahead of anything held during
      // this pass, so the original order is kept.
      if (!awaited_frame_.empty() || MustWait(events[i].second)) {
        // Waiting again: the rest stays held, in order.
        held_.insert(held_.begin(), std::make_move_iterator(events.begin() + i),
                     std::make_move_iterator(events.end()));
        return;
      }
      Dispatch(events[i].first, events[i].second);
    }
  }
}

// The serial is 0 only when there is no document at all. A closed document still reports its
// serial, with open set to false.
DocumentFacts ChromiumTab::FactsOf(const Frame& frame) const {
  DocumentFacts facts;
  facts.serial = frame.document ? frame.document_serial : 0;
  facts.open = frame.document && !frame.document->closed();
  facts.has_main = frame.document_has_main;
  facts.real_origin = IsRealOrigin(frame.origin);
  return facts;
}

bool ChromiumTab::AwaitsNewDocument(const Frame& frame) const {
  return frame.navigation.AwaitsNewDocument(FactsOf(frame));
}

// The next state is stored before the effects run, so effects that step frames again
// (CommitAncestors, the kCancelled step below) see it. Applying stops as soon as an effect leaves
// the tab closed.
void ChromiumTab::Step(Frame& frame, const NavigationEvent& event) {
  NavigationStep step = Transition(frame.navigation, event, FactsOf(frame));
  frame.navigation = std::move(step.next);
  bool cancelled = false;
  for (const NavigationEffect& effect : step.effects) {
    if (closed_) return;
    cancelled = Apply(frame, effect) || cancelled;
  }
  // kCancelled is fed back only for a cancelled start and only when the frame has a session, since
  // the effects of that step may send commands through it.
  if (cancelled && event.kind == NavigationEvent::Kind::kStarted &&
      frame.session) {
    Step(frame, {NavigationEvent::Kind::kCancelled});
  }
}

// Returns true only for kBeforeNavigate when a sink asked to cancel.
bool ChromiumTab::Apply(Frame& frame, const NavigationEffect& effect) {
  using Kind = NavigationEffect::Kind;
  switch (effect.kind) {
    case Kind::kCommitAncestors:
      CommitAncestors(frame);
      return false;
    case Kind::kBeforeNavigate: {
      ComPtr<CChromiumBrowser> browser = BrowserOf(frame);
      const Variant url(ToWide(effect.url));
      // One flag is shared by all sinks: once a sink sets it, the later sinks see true.
      bool cancel = false;
      for (const auto& sink : Sinks()) {
        sink->BeforeNavigate2(browser.get(), url, Bstr(), &cancel);
      }
      return cancel;
    }
    case Kind::kStopLoading:
      frame.session->Send("Page.stopLoading", Json::Value(), nullptr);
      return false;
    case Kind::kEndWait:
      // Only ends the wait if this frame is the one being awaited.
      if (frame.id == awaited_frame_) awaited_frame_.clear();
      return false;
    case Kind::kEndOldDocument:
      if (frame.document) frame.document->Close();
      return false;
    case Kind::kNavigateComplete: {
      ComPtr<CChromiumBrowser> browser = BrowserOf(frame);
      const Variant url(ToWide(effect.url));
      for (const auto& sink : Sinks()) {
        sink->NavigateComplete2(browser.get(), url);
      }
      return false;
    }
    case Kind::kComplete:
      Complete(frame, effect.url, effect.document_complete);
      return false;
    case Kind::kAskWorlds:
      AskWorlds(frame, effect.loader);
      return false;
  }
  return false;
}

// Only cross-document navigation starts and commits can be held. The frame's parent is taken from
// the known frame, then from a parentId the event reports, and otherwise the top frame is assumed.
// The walk goes up through known ancestors, and the first one awaiting a new document becomes
// awaited_frame_. For example, if C's parent is B, B's parent is the top frame T, and T awaits its
// document, an event for C is held with T awaited. The frame's own state is not checked, so an
// event for the top frame is never held.
bool ChromiumTab::MustWait(const DevToolsEvent& event) {
  std::string frame_id;
  if (event.method == "Page.frameStartedNavigating") {
    if (IsSameDocument(JsonStringField(event.params, "navigationType"))) {
      return false;
    }
    frame_id = JsonStringField(event.params, "frameId");
  } else if (event.method == "Page.frameNavigated") {
    frame_id = JsonStringField(JsonField(event.params, "frame"), "id");
  } else {
    return false;
  }
  std::string parent;
  if (auto it = frames_.find(frame_id); it != frames_.end()) {
    parent = it->second.parent_id;
  }
  if (std::optional<std::string> reported =
          JsonString(JsonField(JsonField(event.params, "frame"), "parentId"))) {
    parent = *reported;
  }
  if (parent.empty() && frame_id != top_frame_id_) parent = top_frame_id_;
  // The depth limit of 64 bounds the walk even if parent ids form a loop.
  for (int depth = 0; !parent.empty() && depth < 64; ++depth) {
    auto it = frames_.find(parent);
    if (it == frames_.end()) break;
    const Frame& ancestor = it->second;
    if (AwaitsNewDocument(ancestor)) {
      awaited_frame_ = ancestor.id;
      return true;
    }
    parent = ancestor.parent_id;
  }
  return false;
}

// Every other event, binding calls included, is held during a wait.
bool ChromiumTab::PassesWhileWaiting(const DevToolsEvent& event) const {
  const std::string& method = event.method;
  // What makes the awaited document appear, or ends the wait.
  if (method == "Runtime.executionContextCreated" ||
      method == "Runtime.executionContextDestroyed" ||
      method == "Runtime.executionContextsCleared") {
    return true;
  }
  std::string frame_id;
  if (method == "Page.frameNavigated") {
    frame_id = JsonStringField(JsonField(event.params, "frame"), "id");
  } else if (method == "Page.frameStoppedLoading" ||
             method == "Page.lifecycleEvent" ||
             method == "Page.frameDetached") {
    frame_id = JsonStringField(event.params, "frameId");
  }
  return !frame_id.empty() && frame_id == awaited_frame_;
}

// Maps each DevTools event either to a handler or to a NavigationEvent for that frame's state
// machine. frameStartedNavigating and frameStartedLoading create the frame if it is unknown, while
// lifecycle and stop events only step frames already known.
void ChromiumTab::Dispatch(const std::shared_ptr<DevToolsSession>& session,
                           const DevToolsEvent& event) {
  const Json::Value& params = event.params;
  const std::string& method = event.method;
  if (method == "Runtime.bindingCalled") {
    OnBindingCalled(*session, params);
  } else if (method == "Runtime.executionContextCreated") {
    OnContextCreated(session, JsonField(params, "context"));
  } else if (method == "Runtime.executionContextDestroyed") {
    // A missing context id is passed on as 0.
    OnContextDestroyed(
        *session, JsonInt(JsonField(params, "executionContextId")).value_or(0));
  } else if (method == "Runtime.executionContextsCleared") {
    OnContextsCleared(session);
  } else if (method == "Page.frameAttached") {
    Frame& frame = FrameOf(JsonStringField(params, "frameId"), session);
    frame.parent_id = JsonStringField(params, "parentFrameId");
  } else if (method == "Page.frameStartedNavigating") {
    if (!IsSameDocument(JsonStringField(params, "navigationType"))) {
      Step(FrameOf(JsonStringField(params, "frameId"), session),
           {NavigationEvent::Kind::kStarted, JsonStringField(params, "url"),
            JsonStringField(params, "loaderId")});
    }
  } else if (method == "Page.frameNavigated") {
    OnNavigated(session, JsonField(params, "frame"));
  } else if (method == "Page.frameStartedLoading") {
    Step(FrameOf(JsonStringField(params, "frameId"), session),
         {NavigationEvent::Kind::kStartedLoading});
  } else if (method == "Page.lifecycleEvent") {
    // The document's content loaded: a commit still waiting for the
    // document's worlds is raised now.
    const std::string name = JsonStringField(params, "name");
    auto it = frames_.find(JsonStringField(params, "frameId"));
    if ((name == "DOMContentLoaded" || name == "load") && it != frames_.end()) {
      Step(it->second, {NavigationEvent::Kind::kContentLoaded});
    }
  } else if (method == "Page.frameStoppedLoading") {
    auto it = frames_.find(JsonStringField(params, "frameId"));
    if (it != frames_.end()) {
      Step(it->second, {NavigationEvent::Kind::kStoppedLoading});
    }
  } else if (method == "Page.frameDetached") {
    OnDetached(JsonStringField(params, "frameId"),
               JsonStringField(params, "reason") == "swap");
  }
}

// Creates the entry on first sight; whether it is the top frame is decided once, from its id.
ChromiumTab::Frame& ChromiumTab::FrameOf(
    const std::string& frame_id,
    const std::shared_ptr<DevToolsSession>& session) {
  Frame& frame = frames_[frame_id];
  if (frame.id.empty()) {
    frame.id = frame_id;
    frame.navigation.top = frame_id == top_frame_id_;
  }
  // A frame that moved into its own process reports on its own session
  // from then on; the frame's own target session wins.
  if (!frame.session || session->target_id() == frame_id) {
    frame.session = session;
  }
  return frame;
}

// Made lazily and cached per frame, holding the tab only through a weak pointer.
ComPtr<CChromiumBrowser> ChromiumTab::BrowserOf(Frame& frame) {
  if (!frame.browser) {
    frame.browser = MakeComObject<CChromiumBrowser>(weak_from_this(), frame.id,
                                                    frame.id == top_frame_id_);
  }
  return frame.browser;
}

// Works on a copy, so a sink that adds or removes sinks during a callback does not disturb the
// loop that calls them.
std::vector<ComPtr<IWebBrowserEvents>> ChromiumTab::Sinks() const {
  std::vector<ComPtr<IWebBrowserEvents>> sinks;
  for (const auto& [cookie, sink] : sinks_) sinks.push_back(sink);
  return sinks;
}

// Only two kinds of world are used: the default (main) world and the world named kPageWorld; all
// others are ignored. A main world joins the frame's open document from the same session if that
// document has none yet, and steps kMainWorldJoined. Otherwise it is remembered as fresh for the
// next page world. A page world always starts a new FrameDocument, which takes the fresh main
// world only if the same session reported it. Either order works: page world then main world joins
// later, and main world then page world is picked up at creation.
void ChromiumTab::OnContextCreated(
    const std::shared_ptr<DevToolsSession>& session,
    const Json::Value& context) {
  const Json::Value& aux = JsonField(context, "auxData");
  const std::string frame_id = JsonStringField(aux, "frameId");
  // Contexts without a frame or without an id are skipped.
  if (frame_id.empty()) return;
  const int id = JsonInt(JsonField(context, "id")).value_or(0);
  if (id == 0) return;
  Frame& frame = FrameOf(frame_id, session);
  // A world reported again (the runtime events were switched off and on)
  // is already known.
  const bool main_of_session = frame.main_session.lock() == session;
  if (frame.session == session &&
      ((id == frame.main_context && main_of_session) ||
       (frame.document && !frame.document->closed() &&
        frame.document->session() == session &&
        (id == frame.document->contexts().page_world ||
         id == frame.document->contexts().main_world)))) {
    return;
  }
  if (JsonBool(JsonField(aux, "isDefault")) == true) {
    // As for the page world below: the page's own world gets the calls'
    // binding by its id too (the page script keeps the first that comes).
    Json::Value binding(Json::objectValue);
    binding["name"] = main_binding_;
    binding["executionContextId"] = id;
    session->Send("Runtime.addBinding", binding, nullptr);
    if (frame.document && !frame.document_has_main &&
        frame.document->session() == session) {
      frame.document->set_main_world(id);
      frame.document->set_origin(JsonStringField(context, "origin"));
      frame.document_has_main = true;
      frame.main_fresh = false;
      frame.main_context = id;
      frame.main_session = session;
      frame.origin = JsonStringField(context, "origin");
      Step(frame, {NavigationEvent::Kind::kMainWorldJoined});
      return;
    }
    frame.main_fresh = true;
    frame.main_context = id;
    frame.main_session = session;
    frame.origin = JsonStringField(context, "origin");
    return;
  }
  if (JsonStringField(context, "name") != kPageWorld) return;
  // A world the parent's process reports for a frame that lives in a
  // process of its own now (its document there is open) belongs to a
  // document the frame left: it must not replace the frame's document.
  if (frame.session != session && frame.document && !frame.document->closed() &&
      frame.document->session() == frame.session) {
    return;
  }
  // After a process swap the session's binding may never reach a world
  // made before it was restored in the new process: give this world its
  // own (the page script takes it at its next message).
  Json::Value binding(Json::objectValue);
  binding["name"] = kPageBinding;
  binding["executionContextId"] = id;
  session->Send("Runtime.addBinding", binding, nullptr);
  // The page script's world is made once per document: a new document.
  if (frame.document) frame.document->Close();
  FrameDocument::Contexts contexts;
  contexts.page_world = id;
  // A main world another session reported is of another process.
  const bool main_here = frame.main_fresh && main_of_session;
  contexts.main_world = main_here ? frame.main_context : 0;
  frame.document = std::make_shared<FrameDocument>(
      weak_from_this(), session, frame_id, contexts,
      main_here ? frame.origin : std::string(), bridge_name_, loop_);
  // Serials increase per tab, so the state machine can tell a document made for the current
  // navigation from an older one.
  frame.document_serial = next_document_serial_++;
  frame.document_has_main = main_here;
  // The fresh main world is used up by this document, so a later page world will not claim it
  // again.
  frame.main_fresh = false;
  Step(frame, {NavigationEvent::Kind::kDocumentMade});
}

void ChromiumTab::OnContextsCleared(
    const std::shared_ptr<DevToolsSession>& session) {
  std::weak_ptr<ChromiumTab> weak = weak_from_this();
  for (auto& [frame_id, frame] : frames_) {
    if (!frame.session || frame.session != session) continue;
    // The renderer clears its contexts when a top-level document commits,
    // and after a process swap it may say so after the new document's
    // worlds were made (their events came first): a document made for the
    // navigation under way, already of its site, is asked whether its
    // world is still there before it ends. Every other ends now.
    const bool maybe_late =
        frame.document && !frame.document->closed() &&
        frame.document_serial == frame.navigation.fresh_document &&
        IsRealOrigin(frame.origin);
    if (!maybe_late) {
      frame.main_context = 0;
      frame.main_fresh = false;
      if (frame.document) frame.document->Close();
      continue;
    }
    // The probe evaluates "0" in the page world. A failed reply means that world is gone; a
    // successful one keeps the document.
    Json::Value params(Json::objectValue);
    params["expression"] = "0";
    params["contextId"] = frame.document->contexts().page_world;
    std::weak_ptr<FrameDocument> weak_document = frame.document;
    const int main = frame.main_context;
    session->Send("Runtime.evaluate", params,
                  [weak, frame_id = frame_id, weak_document,
                   main](const DevToolsReply& reply) {
                    auto tab = weak.lock();
                    if (!tab || tab->closed_ || reply.ok()) return;
                    auto it = tab->frames_.find(frame_id);
                    if (it == tab->frames_.end()) return;
                    Frame& gone = it->second;
                    // The main world is cleared only if it is still the one captured at probe
                    // time, so a main world reported after the probe survives.
                    if (main != 0 && gone.main_context == main) {
                      gone.main_context = 0;
                      gone.main_fresh = false;
                    }
                    // The document is closed only if it is still the frame's current one.
                    if (auto document = weak_document.lock();
                        document && gone.document == document) {
                      document->Close();
                    }
                  });
  }
}

// A main world is forgotten only if this same session reported it. A document ends when either of
// its worlds is destroyed.
void ChromiumTab::OnContextDestroyed(const DevToolsSession& session, int id) {
  for (auto& [frame_id, frame] : frames_) {
    if (!frame.session || frame.session.get() != &session) continue;
    if (frame.main_context == id &&
        frame.main_session.lock().get() == &session) {
      frame.main_context = 0;
      frame.main_fresh = false;
    }
    if (frame.document && (frame.document->contexts().page_world == id ||
                           frame.document->contexts().main_world == id)) {
      frame.document->Close();
    }
  }
}

// Context ids are only unique within a session, so the session must match too. The first open
// document with that world id wins.
std::shared_ptr<FrameDocument> ChromiumTab::DocumentOfContext(
    const DevToolsSession& session, int context, bool page_world) {
  for (auto& [frame_id, frame] : frames_) {
    const std::shared_ptr<FrameDocument>& document = frame.document;
    if (!document || document->closed() ||
        document->session().get() != &session) {
      continue;
    }
    const FrameDocument::Contexts& contexts = document->contexts();
    if ((page_world ? contexts.page_world : contexts.main_world) == context) {
      return document;
    }
  }
  return nullptr;
}

// The binding name decides the world, and calls under any other name are dropped, as are calls
// whose context has no open document. A payload that is not valid JSON is passed on as a null
// value.
void ChromiumTab::OnBindingCalled(const DevToolsSession& session,
                                  const Json::Value& params) {
  const std::optional<std::string> name = JsonString(JsonField(params, "name"));
  const std::optional<int32_t> context =
      JsonInt(JsonField(params, "executionContextId"));
  const std::optional<std::string> payload =
      JsonString(JsonField(params, "payload"));
  if (!name || !context || !payload) return;
  const bool page_world = *name == kPageBinding;
  if (!page_world && *name != main_binding_) return;
  std::shared_ptr<FrameDocument> document =
      DocumentOfContext(session, *context, page_world);
  if (!document) return;
  const Json::Value message = ParseJsonText(*payload).value_or(Json::Value());
  if (page_world) {
    document->OnPageMessage(message);
  } else {
    OnScriptCall(document, message);
  }
}

// Every refusal after the call id is known settles that id with a reason, so the page always gets
// an answer. The checks run in order: form, origin, object, member, arguments. Only then is the
// member invoked as a method.
void ChromiumTab::OnScriptCall(const std::shared_ptr<FrameDocument>& document,
                               const Json::Value& message) {
  // Whatever a page sends costs that call only.
  const std::optional<ScriptCallMessage> call = ReadScriptCall(message);
  // Without a parsed call there is no id to settle, so the call is only noted.
  if (!call) {
    NoteMalformedOnce("script call from a page", std::cerr);
    return;
  }
  const int64_t id = call->id;
  if (!call->well_formed) {
    NoteMalformedOnce("script call from a page", std::cerr);
    document->SettleCall(id, false, "refused");
    return;
  }
  // The browser's word on the caller's origin decides; a page claiming
  // another one is refused.
  if (call->origin != document->origin()) {
    document->SettleCall(id, false, "refused");
    return;
  }
  ComPtr<IDispatch> object = document->FindPublished(call->object);
  if (!object) {
    document->SettleCall(id, false, "no such object");
    return;
  }
  DISPID member = DISPID_UNKNOWN;
  if (Failed(object->GetIDsOfNames(ToWide(call->member), &member))) {
    document->SettleCall(id, false, "no such member");
    return;
  }
  ComPtr<CChromiumDocument> caller_document = document->Document();
  std::vector<Variant> args;
  if (!DecodeScriptArgs(call->args, ComPtr<IDispatch>(caller_document.get()),
                        &args)) {
    document->SettleCall(id, false, HresultText(DISP_E_TYPEMISMATCH));
    return;
  }
  ScriptCaller caller{document->origin(),
                      ComPtr<IHtmlDocument>(caller_document.get())};
  Variant result;
  HRESULT hr;
  {
    // The caller is visible to the invoked object only for the duration of Invoke.
    ScopedScriptCaller scope(&caller);
    hr = object->Invoke(member, DISPATCH_METHOD, args, &result);
  }
  if (Failed(hr)) {
    document->SettleCall(id, false, HresultText(hr));
  } else {
    document->SettleCall(id, true, EncodeScriptResult(result));
  }
}

// Collects up to 64 known ancestors, innermost first, then steps them outermost first with
// kDescendantReported. For a frame F with parent B and grandparent T, the chain is [B, T], so T is
// stepped before B.
void ChromiumTab::CommitAncestors(const Frame& frame) {
  std::vector<std::string> chain;
  // A frame whose parent was not reported lives in the top document.
  std::string first = frame.parent_id;
  if (first.empty() && frame.id != top_frame_id_) first = top_frame_id_;
  for (std::string id = first; !id.empty() && chain.size() < 64;) {
    auto it = frames_.find(id);
    if (it == frames_.end()) break;
    chain.push_back(id);
    id = it->second.parent_id;
  }
  // Outermost first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto found = frames_.find(*it);
    if (found != frames_.end()) {
      Step(found->second, {NavigationEvent::Kind::kDescendantReported});
    }
  }
}

void ChromiumTab::OnNavigated(const std::shared_ptr<DevToolsSession>& session,
                              const Json::Value& info) {
  Frame& frame = FrameOf(JsonStringField(info, "id"), session);
  if (std::optional<std::string> parent =
          JsonString(JsonField(info, "parentId"))) {
    frame.parent_id = *parent;
  }
  Step(frame,
       {NavigationEvent::Kind::kNavigated,
        JsonStringField(info, "url") + JsonStringField(info, "urlFragment"),
        JsonStringField(info, "loaderId")});
}

// Switching the runtime off and on again makes it report the existing contexts once more, and the
// bindings are sent again before re-enabling. When the enable reply arrives, the frame, if it
// still exists, is stepped with kWorldsAnswered, carrying the loader the question was for.
void ChromiumTab::AskWorlds(const Frame& frame, const std::string& loader) {
  const std::shared_ptr<DevToolsSession>& session = frame.session;
  session->Send("Runtime.disable", Json::Value(), nullptr);
  AddBindings(session);
  std::weak_ptr<ChromiumTab> weak = weak_from_this();
  session->Send("Runtime.enable", Json::Value(),
                [weak, frame_id = frame.id, loader](const DevToolsReply&) {
                  auto tab = weak.lock();
                  if (!tab || tab->closed_) return;
                  auto it = tab->frames_.find(frame_id);
                  if (it == tab->frames_.end()) return;
                  tab->Step(it->second, {NavigationEvent::Kind::kWorldsAnswered,
                                         "", loader});
                });
}

void ChromiumTab::Complete(Frame& frame, const std::string& url,
                           bool document_complete) {
  ComPtr<CChromiumBrowser> browser = BrowserOf(frame);
  // The tab's download activity ended: the top frame stopped loading, or
  // a frame did while the rest of the tab was done (a frame added to a
  // loaded page).
  if (frame.id == top_frame_id_ || !IsLoading()) {
    // DownloadComplete goes out whether or not document_complete is set; DocumentComplete only
    // goes out when it is.
    for (const auto& sink : Sinks()) sink->DownloadComplete();
  }
  if (!document_complete) return;
  const Variant address(ToWide(url));
  for (const auto& sink : Sinks()) {
    sink->DocumentComplete(browser.get(), address);
  }
}

// Unknown frames are ignored. A removed frame's document is closed and any wait on it ends, but
// its child frames keep their entries.
void ChromiumTab::OnDetached(const std::string& frame_id, bool swapped) {
  auto it = frames_.find(frame_id);
  if (it == frames_.end()) return;
  // A frame swapped into its own process lives on under its new session.
  if (swapped) return;
  if (frame_id == awaited_frame_) awaited_frame_.clear();
  if (it->second.document) it->second.document->Close();
  frames_.erase(it);
}

// --- Tab thread members ---

ComPtr<IWebBrowser> ChromiumTab::browser() {
  // After Close this returns null. Otherwise it creates the top frame entry, bound to the page's
  // session, if none exists yet.
  if (closed_) return nullptr;
  return ComPtr<IWebBrowser>(BrowserOf(FrameOf(top_frame_id_, page_)).get());
}

// Returns null for an unknown frame and for a frame whose document is missing or closed.
std::shared_ptr<FrameDocument> ChromiumTab::DocumentOfFrame(
    const std::string& frame_id) const {
  auto it = frames_.find(frame_id);
  if (it == frames_.end() || !it->second.document ||
      it->second.document->closed()) {
    return nullptr;
  }
  return it->second.document;
}

// True while any frame's navigation state is loading.
bool ChromiumTab::IsLoading() const {
  for (const auto& [id, frame] : frames_) {
    if (frame.navigation.loading) return true;
  }
  return false;
}

// Post data, when non-empty, is sent by the page script's "post" call in the frame's open
// document, so it fails without one. Otherwise Page.navigate goes to the frame's own session, or
// to the page's session for an unknown frame or one without a session. An error reply or an
// errorText in the result gives E_FAIL.
HRESULT ChromiumTab::Navigate(const std::string& frame_id,
                              std::u16string_view url, const Bstr& post_data) {
  if (closed_) return E_FAIL;
  auto it = frames_.find(frame_id);
  std::shared_ptr<DevToolsSession> session =
      it != frames_.end() && it->second.session ? it->second.session : page_;
  if (!post_data.is_null() && !post_data.str().empty()) {
    std::shared_ptr<FrameDocument> document = DocumentOfFrame(frame_id);
    if (!document) return E_FAIL;
    Json::Value args(Json::arrayValue);
    args.append(ToUtf8(url));
    args.append(ToUtf8(post_data.view()));
    return document->Run("post", args) ? S_OK : E_FAIL;
  }
  Json::Value params(Json::objectValue);
  params["url"] = ToUtf8(url);
  params["frameId"] = frame_id;
  DevToolsReply reply = session->Call("Page.navigate", params);
  if (!reply.ok() || !JsonField(reply.result(), "errorText").isNull()) {
    return E_FAIL;
  }
  return S_OK;
}

// Cookies come from an increasing counter; a sink stays registered until RemoveBrowserSink gets
// its cookie.
uint32_t ChromiumTab::AddBrowserSink(ComPtr<IWebBrowserEvents> sink) {
  const uint32_t cookie = next_cookie_++;
  sinks_.emplace_back(cookie, std::move(sink));
  return cookie;
}

// Returns false for a cookie that is not registered.
bool ChromiumTab::RemoveBrowserSink(uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      sinks_.erase(it);
      return true;
    }
  }
  return false;
}

// The work runs on the loop thread. Each open document is flushed before the key is dispatched
// through the page's session.
void ChromiumTab::PostKey(const KeyMessage& message) {
  std::weak_ptr<ChromiumTab> weak = weak_from_this();
  loop_.PostTask([weak, message] {
    auto tab = weak.lock();
    if (!tab || tab->closed_) return;
    // Writes the host queued before (focus, a value) reach the page first.
    for (const auto& [frame_id, frame] : tab->frames_) {
      if (std::shared_ptr<FrameDocument> document =
              tab->DocumentOfFrame(frame_id)) {
        document->Flush();
      }
    }
    tab->page_->Call("Input.dispatchKeyEvent", KeyEventParams(message));
  });
}

// Only the top frame's document counts, and only a real change is reported. The enabled bit is
// always set and the visible bit follows visible; the mask tells sinks that both bits are valid.
void ChromiumTab::OnVisibility(const FrameDocument& document, bool visible) {
  if (closed_ || document.frame_id() != top_frame_id_ || visible == visible_) {
    return;
  }
  visible_ = visible;
  const uint32_t flags =
      kWindowStateEnabled | (visible ? kWindowStateUserVisible : 0);
  for (const auto& sink : Sinks()) {
    sink->WindowStateChanged(flags,
                             kWindowStateUserVisible | kWindowStateEnabled);
  }
}

// Sinks hear OnQuit before anything is torn down. closed_ is set before documents close, so posted
// tasks and reply callbacks that run later return early. Frames and subscriptions are moved out
// first, and the sessions are unsubscribed outside the lock.
void ChromiumTab::Close() {
  if (closed_) return;
  for (const auto& sink : Sinks()) sink->OnQuit();
  closed_ = true;
  held_.clear();
  awaited_frame_.clear();
  auto frames = std::move(frames_);
  frames_.clear();
  for (auto& [id, frame] : frames) {
    if (frame.document) frame.document->Close();
  }
  auto sinks = std::move(sinks_);
  sinks_.clear();
  sessions_.clear();
  std::vector<std::pair<std::weak_ptr<DevToolsSession>,
                        DevToolsSession::SubscriptionId>>
      subscriptions;
  {
    MutexLock lock(sessions_mutex_);
    subscriptions.swap(subscriptions_);
  }
  for (const auto& [weak_session, id] : subscriptions) {
    if (auto session = weak_session.lock()) {
      session->Unsubscribe(id);
      session->SetEventLoop(nullptr);
    }
  }
}

}  // namespace corvane
