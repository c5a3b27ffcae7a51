/*
 * Drives one frame's document in the browser over a DevTools session, through its page-script
 * world and its main world, each known by a context id where 0 means the world is missing. Page
 * operations either go straight through Run or are queued by Defer and sent together by a Flush
 * posted on the message loop; any call that needs an answer or touches the main world flushes the
 * queue first, so the page sees steps in the order they were made. Element wrappers are cached by
 * page handle, and handles let go of are held back and handed to the page in large batches on
 * later calls. Messages the page script sends arrive at OnPageMessage and go to the sinks,
 * listeners and click handlers registered through Run. After Close, calls return empty or failure
 * and the held callbacks are let go.
 */
#include "browser/page/frame_document.h"

#include <algorithm>

#include "browser/devtools/json_read.h"
#include "browser/page/chromium_document.h"
#include "browser/page/chromium_element.h"
#include "browser/page/chromium_events.h"
#include "browser/page/chromium_tab.h"
#include "browser/page/page_scripts.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Answers false when the world has no page script.
constexpr char kBatchFunction[] =
    "function(steps, drops, watch) {"
    " const page = globalThis.corvanePage;"
    " return page ? page.batch(steps, drops, watch) : false; }";
// Answers with a JSON string of whatever page.run returned, so Run can parse any value, or false
// when the world has no page script; CallPageWorld takes a boolean answer as that sign.
constexpr char kRunFunction[] =
    "function(op, args, drops) {"
    " const page = globalThis.corvanePage;"
    " return page ? JSON.stringify(page.run(op, args, drops)) : false; }";
// Has no guard for a missing bridge; SettleCall sends it without reading any reply.
constexpr char kSettleFunction[] =
    "function(bridge, id, ok, value) {"
    " globalThis[bridge].settle(id, ok, value); }";
// Answers false when the world has no bridge.
constexpr char kInstallFunction[] =
    "function(bridge, name) { const b = globalThis[bridge];"
    " return b ? (b.install(name), true) : false; }";
// Sets a main-world global to a plain JSON value; PutExpando uses it for every expando that is not
// an object.
constexpr char kAssignFunction[] =
    "function(name, value) { globalThis[name] = value; }";

// Released handles kept for reuse before the page is told to drop them.
constexpr size_t kDropBatch = 8192;

// The operations of the page script that only read the page.
bool IsRead(std::string_view op) {
  // An op missing from this list makes Run, RunBatch and Defer call HostChanges before sending it;
  // listed ops skip that step.
  static constexpr std::string_view kReads[] = {
      "info",     "body",   "byId", "active", "get",       "attr",  "styleGet",
      "stylePos", "length", "item", "byName", "summaries", "state", "options",
  };
  for (std::string_view read : kReads) {
    if (op == read) return true;
  }
  return false;
}

// Wraps a value as {"value": ...}, the argument form Runtime.callFunctionOn takes.
Json::Value Arg(Json::Value value) {
  Json::Value arg(Json::objectValue);
  arg["value"] = std::move(value);
  return arg;
}

// Yields 0 when JsonIntTruncated finds no number, so a mouse message without "cx" reports client_x
// 0.
int32_t IntOf(const Json::Value& value) {
  return JsonIntTruncated(value).value_or(0);
}

// The value a page's function returned (returnByValue).
const Json::Value& ReturnedValue(const DevToolsReply& reply) {
  return JsonField(JsonField(reply.result(), "result"), "value");
}

// The JSON form of an expando value for the page; null for objects.
Json::Value JsonOf(const Variant& value) {
  // Numbers and booleans pass as they are; a pointer-sized integer is widened to Int64.
  switch (value.type()) {
    case VarType::kBool:
      return Json::Value(*value.AsBool());
    case VarType::kI4:
      return Json::Value(*value.AsI4());
    case VarType::kIntPtr:
      return Json::Value(static_cast<Json::Int64>(*value.AsIntPtr()));
    case VarType::kBstr:
      // A null Bstr reaches the page as JSON null rather than an empty string.
      return value.AsBstr()->is_null()
                 ? Json::Value()
                 : Json::Value(ToUtf8(value.AsBstr()->view()));
    // Objects become null here; PutExpando sends dispatch values through the bridge and never
    // calls this for them.
    case VarType::kEmpty:
    case VarType::kNull:
    case VarType::kDispatch:
      return Json::Value();
  }
  // Reached only by a type value outside the cases above.
  return Json::Value();
}

}  // namespace

// A missing or non-string value gives a null Bstr, so an event's property is null rather than
// empty.
Bstr JsonText(const Json::Value& value) {
  if (!value.isString()) return Bstr::Null();
  return Bstr(ToWide(value.asString()));
}

// A page_world or main_world of 0 makes every call that needs that world return empty or fail at
// once.
FrameDocument::FrameDocument(std::weak_ptr<ChromiumTab> tab,
                             std::shared_ptr<DevToolsSession> session,
                             std::string frame_id, Contexts contexts,
                             std::string origin, std::string bridge_name,
                             MessageLoop& loop)
    : tab_(std::move(tab)),
      session_(std::move(session)),
      frame_id_(std::move(frame_id)),
      contexts_(contexts),
      origin_(std::move(origin)),
      bridge_name_(std::move(bridge_name)),
      loop_(loop) {}

FrameDocument::~FrameDocument() = default;

// Below the batch size an empty array goes out and the handles stay: with 8191 forgotten nothing
// is sent, and the next Forget makes all 8192 go with the next call.
Json::Value FrameDocument::TakeDrops() {
  // Handles let go of are dropped in the page in batches: until then the
  // page answers with the same handle for the same node, so whole-page
  // reads repeated while their results come and go make no new handles.
  Json::Value drops(Json::arrayValue);
  if (drops_.size() >= kDropBatch) {
    for (int32_t handle : drops_) drops.append(handle);
    drops_.clear();
  }
  return drops;
}

// The step is only queued; HostChanges runs now, at queueing time, not when the batch is sent.
bool FrameDocument::Defer(std::string_view op, Json::Value args,
                          int32_t watch) {
  if (closed_ || contexts_.page_world == 0) return false;
  HostChanges();
  Json::Value step(Json::arrayValue);
  step.append(std::string(op));
  // Anything other than an array becomes empty arguments, the same as in Run and RunBatch.
  step.append(args.isArray() ? std::move(args) : Json::Value(Json::arrayValue));
  pending_.append(std::move(step));
  // A watch of 0 means none; a handle already watched is not added twice.
  if (watch != 0 &&
      std::find(watched_.begin(), watched_.end(), watch) == watched_.end()) {
    watched_.push_back(watch);
  }
  // Many Defers in one loop turn share a single posted Flush.
  PostOnce(&FrameDocument::flush_posted_, &FrameDocument::Flush);
  return true;
}

// The flag named by posted keeps at most one task of its kind waiting; the task holds only a weak
// pointer, so it does nothing once the document is gone.
void FrameDocument::PostOnce(bool FrameDocument::*posted,
                             void (FrameDocument::*run)()) {
  if (this->*posted) return;
  this->*posted = true;
  std::weak_ptr<FrameDocument> weak = weak_from_this();
  loop_.PostTask([weak, posted, run] {
    if (std::shared_ptr<FrameDocument> document = weak.lock()) {
      // The flag is cleared before run, so steps deferred while run is working post a fresh task.
      document.get()->*posted = false;
      (document.get()->*run)();
    }
  });
}

// The answer is dropped; only element states reported with it are kept.
void FrameDocument::Flush() {
  if (pending_.empty()) return;
  RunBatch(std::nullopt, Json::Value(Json::arrayValue));
}

// The queued steps go first and op, when given, last, so its result is the last one: with 2 queued
// steps plus op, count is 3 and the answer is results[2].
std::optional<Json::Value> FrameDocument::RunBatch(
    std::optional<std::string_view> op, Json::Value args) {
  Json::Value steps = std::move(pending_);
  pending_ = Json::Value(Json::arrayValue);
  std::vector<int32_t> watched = std::move(watched_);
  watched_.clear();
  // The queue was already emptied above, so on a closed document or a missing world the queued
  // steps are thrown away.
  if (closed_ || contexts_.page_world == 0) return std::nullopt;
  if (op) {
    // Non-read ops call HostChanges; queued steps already did so in Defer.
    if (!IsRead(*op)) HostChanges();
    Json::Value step(Json::arrayValue);
    step.append(std::string(*op));
    step.append(args.isArray() ? std::move(args)
                               : Json::Value(Json::arrayValue));
    steps.append(std::move(step));
  }
  Json::Value watch(Json::arrayValue);
  for (int32_t handle : watched) watch.append(handle);
  const Json::ArrayIndex count = steps.size();
  Json::Value params(Json::objectValue);
  params["functionDeclaration"] = kBatchFunction;
  params["executionContextId"] = contexts_.page_world;
  params["returnByValue"] = true;
  Json::Value& call_args = params["arguments"];
  call_args = Json::Value(Json::arrayValue);
  call_args.append(Arg(std::move(steps)));
  call_args.append(Arg(TakeDrops()));
  call_args.append(Arg(std::move(watch)));
  const std::optional<DevToolsReply> reply = CallPageWorld(params);
  if (!reply) return std::nullopt;
  const Json::Value& answer = ReturnedValue(*reply);
  // The answer must be exactly [results, states]; anything else counts as failure.
  if (!answer.isArray() || answer.size() != 2) return std::nullopt;
  const Json::Value& results = answer[0];
  const Json::Value& states = answer[1];
  // The states hold from now on while the page is observed (see
  // state_epoch); they are the page's after every step and its microtasks.
  if (observing() && states.isArray()) {
    for (const Json::Value& state : states) {
      // Each state must be [handle, three state values]; malformed entries and handles without a
      // cached wrapper are skipped.
      if (!state.isArray() || state.size() != 4) continue;
      const std::optional<int32_t> handle = JsonInt(state[0]);
      auto it = handle ? elements_.find(*handle) : elements_.end();
      if (it == elements_.end()) continue;
      it->second->KnowState(state[1], state[2], state[3], 0, state_epoch_);
    }
  }
  // A Flush succeeds once the call returned the right shape, whatever the step results were.
  if (!op) return Json::Value();
  // A result count other than the step count means the page did not run the batch as sent.
  if (!results.isArray() || results.size() != count) return std::nullopt;
  const Json::Value& last = results[count - 1];
  // The last step's result must be [true, value]; anything else, including [false, ...], fails.
  if (!last.isArray() || last.size() != 2 || JsonBool(last[0]) != true) {
    return std::nullopt;
  }
  return last[1];
}

// Queued steps must reach the page before this op, so with a non-empty queue the op rides at the
// end of that batch.
std::optional<Json::Value> FrameDocument::Run(std::string_view op,
                                              Json::Value args) {
  if (closed_ || contexts_.page_world == 0) return std::nullopt;
  if (!pending_.empty()) return RunBatch(op, std::move(args));
  if (!IsRead(op)) HostChanges();
  Json::Value drops = TakeDrops();
  Json::Value params(Json::objectValue);
  params["functionDeclaration"] = kRunFunction;
  params["executionContextId"] = contexts_.page_world;
  params["returnByValue"] = true;
  Json::Value& call_args = params["arguments"];
  call_args = Json::Value(Json::arrayValue);
  call_args.append(Arg(std::string(op)));
  call_args.append(
      Arg(args.isArray() ? std::move(args) : Json::Value(Json::arrayValue)));
  call_args.append(Arg(std::move(drops)));
  const std::optional<DevToolsReply> reply = CallPageWorld(params);
  if (!reply) return std::nullopt;
  // A false answer, as when the page script is missing and could not be put in, is not a string
  // and fails here.
  const std::optional<std::string> text = JsonString(ReturnedValue(*reply));
  if (!text) return std::nullopt;
  return ParseJsonText(*text);
}

// Every protocol call is counted in call_count_, including the retry and the script put in.
std::optional<DevToolsReply> FrameDocument::CallPageWorld(
    const Json::Value& params) {
  ++call_count_;
  DevToolsReply reply = session_->Call("Runtime.callFunctionOn", params);
  if (!reply.ok() || reply.result().isMember("exceptionDetails")) {
    return std::nullopt;
  }
  // A document the browser made in a new process sometimes gets the page
  // script's world without the script having run in it (seen about once in
  // a dozen first loads of a fresh browser under load), and it never runs
  // there later: the script is put in, then the call is made again. A
  // world where putting it in failed is not tried again.
  if (ReturnedValue(reply).isBool() && !page_script_refused_) {
    // After one failed attempt, page_script_refused_ lets later false answers go back to the
    // caller, which then fails to read them.
    if (!PutScriptIn(contexts_.page_world, std::string(PageWorldScript()))) {
      page_script_refused_ = true;
      return std::nullopt;
    }
    ++call_count_;
    reply = session_->Call("Runtime.callFunctionOn", params);
    if (!reply.ok() || reply.result().isMember("exceptionDetails")) {
      return std::nullopt;
    }
  }
  return reply;
}

// Success means no protocol error and no thrown exception; the script's value is not read.
bool FrameDocument::PutScriptIn(int context, const std::string& source) {
  Json::Value params(Json::objectValue);
  params["expression"] = source;
  params["contextId"] = context;
  ++call_count_;
  DevToolsReply reply = session_->Call("Runtime.evaluate", params);
  return reply.ok() && !reply.result().isMember("exceptionDetails");
}

// One attempt per document: the flag is set before trying, so a failed attempt answers false on
// every later call.
bool FrameDocument::InstallMainWorldScript() {
  if (main_script_put_in_ || closed_ || contexts_.main_world == 0) {
    return false;
  }
  main_script_put_in_ = true;
  auto tab = tab_.lock();
  return tab && PutScriptIn(contexts_.main_world, tab->MainWorldSource());
}

// The queued page-world steps are flushed first so the main-world code sees the page they left.
std::optional<Json::Value> FrameDocument::CallInMainWorld(
    const std::string& function_declaration, const Json::Value& args,
    bool await_promise) {
  if (closed_ || contexts_.main_world == 0) return std::nullopt;
  Flush();
  HostChanges();
  Json::Value params(Json::objectValue);
  params["functionDeclaration"] = function_declaration;
  params["executionContextId"] = contexts_.main_world;
  params["returnByValue"] = true;
  params["awaitPromise"] = await_promise;
  Json::Value& call_args = params["arguments"];
  call_args = Json::Value(Json::arrayValue);
  // Each element of args becomes one argument; a non-array args adds none.
  for (const Json::Value& arg : args) call_args.append(Arg(arg));
  ++call_count_;
  DevToolsReply reply = session_->Call("Runtime.callFunctionOn", params);
  if (!reply.ok() || reply.result().isMember("exceptionDetails")) {
    return std::nullopt;
  }
  return ReturnedValue(reply);
}

std::optional<Json::Value> FrameDocument::EvaluateInMainWorld(
    const std::string& code) {
  if (closed_ || contexts_.main_world == 0) return std::nullopt;
  Flush();
  HostChanges();
  Json::Value params(Json::objectValue);
  params["expression"] = code;
  params["contextId"] = contexts_.main_world;
  params["returnByValue"] = true;
  ++call_count_;
  DevToolsReply reply = session_->Call("Runtime.evaluate", params);
  if (!reply.ok() || reply.result().isMember("exceptionDetails")) {
    return std::nullopt;
  }
  return ReturnedValue(reply);
}

// Without returnByValue the call answers with a remote object, which DOM.describeNode needs; for a
// frame owner element the described node carries the frame id.
std::string FrameDocument::FrameIdOf(int32_t handle) {
  if (closed_ || contexts_.page_world == 0) return std::string();
  Flush();
  Json::Value params(Json::objectValue);
  params["functionDeclaration"] =
      "function(h) { return globalThis.corvanePage.node(h); }";
  params["executionContextId"] = contexts_.page_world;
  params["arguments"][0]["value"] = handle;
  ++call_count_;
  DevToolsReply reply = session_->Call("Runtime.callFunctionOn", params);
  const std::string object_id =
      JsonString(JsonField(JsonField(reply.result(), "result"), "objectId"))
          .value_or("");
  // An empty string is the answer for every failure, so callers cannot tell a failed call from a
  // node without a frame.
  if (!reply.ok() || object_id.empty()) return std::string();
  Json::Value describe(Json::objectValue);
  describe["objectId"] = object_id;
  DevToolsReply node = session_->Call("DOM.describeNode", describe);
  Json::Value release(Json::objectValue);
  release["objectId"] = object_id;
  // The remote object is let go without waiting, whether or not describeNode succeeded.
  session_->Send("Runtime.releaseObject", release, nullptr);
  if (!node.ok()) return std::string();
  return JsonString(JsonField(JsonField(node.result(), "node"), "frameId"))
      .value_or("");
}

// Calls made before the posted EndSnapshot runs share one number; 0 is returned only for a closed
// document.
uint64_t FrameDocument::BeginSnapshot() {
  if (closed_) return 0;
  if (!snapshot_open_) {
    snapshot_open_ = true;
    ++snapshot_;
  }
  PostOnce(&FrameDocument::snapshot_end_posted_, &FrameDocument::EndSnapshot);
  return snapshot_;
}

// A ref must be [int handle, string tag]; for a handle already cached the tag is ignored.
ComPtr<CChromiumElement> FrameDocument::Wrap(const Json::Value& ref) {
  if (!ref.isArray() || ref.size() != 2 || !ref[0].isInt() ||
      !ref[1].isString()) {
    return nullptr;
  }
  const int32_t handle = ref[0].asInt();
  if (auto it = elements_.find(handle); it != elements_.end()) {
    return ComPtr<CChromiumElement>(it->second);
  }
  return Wrap(handle, ToWide(ref[1].asString()));
}

// lower_bound serves both the lookup and the insertion hint below.
ComPtr<CChromiumElement> FrameDocument::Wrap(int32_t handle,
                                             const std::u16string& tag) {
  auto it = elements_.lower_bound(handle);
  if (it != elements_.end() && it->first == handle) {
    return ComPtr<CChromiumElement>(it->second);
  }
  // A handle about to be dropped is in use again.
  drops_.erase(handle);
  auto element =
      MakeComObject<CChromiumElement>(shared_from_this(), handle, tag);
  // The map keeps element.get() and takes no reference of its own; Forget(handle) removes the
  // entry.
  elements_.emplace_hint(it, handle, element.get());
  return element;
}

// Cached the same way as elements: a plain pointer cleared by Forget(document).
ComPtr<CChromiumDocument> FrameDocument::Document() {
  if (document_object_) return ComPtr<CChromiumDocument>(document_object_);
  auto document = MakeComObject<CChromiumDocument>(shared_from_this());
  document_object_ = document.get();
  return document;
}

ComPtr<CChromiumWindow> FrameDocument::Window() {
  if (window_object_) return ComPtr<CChromiumWindow>(window_object_);
  auto window = MakeComObject<CChromiumWindow>(shared_from_this());
  window_object_ = window.get();
  return window;
}

// On a closed document no drop is queued, since Close already threw the queue away.
void FrameDocument::Forget(int32_t handle) {
  elements_.erase(handle);
  if (!closed_) drops_.insert(handle);
}

void FrameDocument::Forget(const CChromiumDocument* document) {
  if (document_object_ == document) document_object_ = nullptr;
}

void FrameDocument::Forget(const CChromiumWindow* window) {
  if (window_object_ == window) window_object_ = nullptr;
}

// Cookies count up from next_cookie_; the first sink turns on page observation.
uint32_t FrameDocument::AddSink(ComPtr<IHtmlDocumentEvents> sink) {
  const uint32_t cookie = next_cookie_++;
  sinks_.emplace_back(cookie, std::move(sink));
  if (!observing_ && !closed_) {
    Json::Value args(Json::arrayValue);
    args.append(true);
    // A failed observe leaves observing_ false, so the next AddSink tries again.
    observing_ = Run("observe", args).has_value();
  }
  return cookie;
}

bool FrameDocument::RemoveSink(uint32_t cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& entry) {
    return entry.first == cookie;
  });
  if (it == sinks_.end()) return false;
  sinks_.erase(it);
  // observing_ becomes false even when the page did not take the observe(false) call.
  if (sinks_.empty() && observing_) {
    Json::Value args(Json::arrayValue);
    args.append(false);
    Run("observe", args);
    observing_ = false;
  }
  return true;
}

// The same listener object on the same handle, type and capture is registered once; a repeat
// returns S_OK.
HRESULT FrameDocument::AddListener(int32_t handle, std::u16string_view type,
                                   IDomEventListener* listener, bool capture) {
  if (!listener) return E_POINTER;
  for (const Listener& entry : listeners_) {
    if (entry.handle == handle && entry.type == type &&
        entry.capture == capture &&
        IsSameObject(entry.listener.get(), listener)) {
      return S_OK;
    }
  }
  // next_listener_ also numbers click handlers, so an id from the page names exactly one listener
  // or handler.
  const int32_t id = next_listener_++;
  Json::Value args(Json::arrayValue);
  args.append(id);
  args.append(handle);
  args.append(ToUtf8(type));
  args.append(capture);
  // When the page does not take the listen call the listener is not kept, though its id is used
  // up.
  if (!Run("listen", args)) return E_FAIL;
  listeners_.push_back(Listener{id, handle, std::u16string(type),
                                ComPtr<IDomEventListener>(listener), capture});
  return S_OK;
}

HRESULT FrameDocument::RemoveListener(int32_t handle, std::u16string_view type,
                                      IDomEventListener* listener,
                                      bool capture) {
  auto it = std::find_if(
      listeners_.begin(), listeners_.end(), [&](const Listener& entry) {
        return entry.handle == handle && entry.type == type &&
               entry.capture == capture &&
               IsSameObject(entry.listener.get(), listener);
      });
  // An unknown registration is not an error.
  if (it == listeners_.end()) return S_OK;
  Json::Value args(Json::arrayValue);
  args.append(it->id);
  // The entry goes before the page is told, so it is gone even if unlisten fails.
  listeners_.erase(it);
  Run("unlisten", args);
  return S_OK;
}

// A null handler sends id 0, which clears the page's handler; a new handler replaces the old one's
// id in the map.
HRESULT FrameDocument::SetClickHandler(int32_t handle,
                                       ComPtr<IDispatch> handler) {
  int32_t id = 0;
  if (handler) id = next_listener_++;
  Json::Value args(Json::arrayValue);
  args.append(handle);
  args.append(id);
  if (!Run("setOnclick", args)) return E_FAIL;
  if (handler) {
    click_handlers_[handle] = {id, std::move(handler)};
  } else {
    click_handlers_.erase(handle);
  }
  return S_OK;
}

ComPtr<IDispatch> FrameDocument::ClickHandler(int32_t handle) const {
  auto it = click_handlers_.find(handle);
  return it == click_handlers_.end() ? nullptr : it->second.second;
}

// DISPIDs are kExpandoBase plus the index in expandos_, and entries are never removed before
// Close, so an id stays valid for the document's life.
HRESULT FrameDocument::FindExpando(std::u16string_view name, bool ensure,
                                   DISPID* id) {
  if (!id) return E_POINTER;
  for (size_t i = 0; i < expandos_.size(); ++i) {
    if (expandos_[i].first == name) {
      *id = kExpandoBase + static_cast<DISPID>(i);
      return S_OK;
    }
  }
  // An empty name is never created.
  if (!ensure || name.empty()) return DISP_E_UNKNOWNNAME;
  expandos_.emplace_back(std::u16string(name), Variant());
  *id = kExpandoBase + static_cast<DISPID>(expandos_.size() - 1);
  return S_OK;
}

// The host copy is updated only after the page accepted the value, so a failed put leaves the old
// value.
HRESULT FrameDocument::PutExpando(DISPID id, const Variant& value) {
  const DISPID index = id - kExpandoBase;
  if (index < 0 || static_cast<size_t>(index) >= expandos_.size()) {
    return DISP_E_MEMBERNOTFOUND;
  }
  const std::string name = ToUtf8(expandos_[index].first);
  Json::Value args(Json::arrayValue);
  std::optional<Json::Value> done;
  if (value.type() == VarType::kDispatch && value.AsDispatch()) {
    args.append(bridge_name_);
    args.append(name);
    done = CallInMainWorld(kInstallFunction, args, false);
    // A false answer means the main world has no bridge: its script is put in once, then the
    // install is tried again.
    if (done && done->isBool() && !done->asBool() && InstallMainWorldScript()) {
      done = CallInMainWorld(kInstallFunction, args, false);
    }
    // Any answer other than true counts as failure.
    if (done && JsonBool(*done) != true) done.reset();
  } else {
    args.append(name);
    args.append(JsonOf(value));
    done = CallInMainWorld(kAssignFunction, args, false);
  }
  if (!done) return E_FAIL;
  expandos_[index].second = value;
  return S_OK;
}

// Answers from the host copy without asking the page.
HRESULT FrameDocument::GetExpando(DISPID id, Variant* value) const {
  if (!value) return E_POINTER;
  const DISPID index = id - kExpandoBase;
  if (index < 0 || static_cast<size_t>(index) >= expandos_.size()) {
    return DISP_E_MEMBERNOTFOUND;
  }
  *value = expandos_[index].second;
  return S_OK;
}

// Names are unique through FindExpando, so the first match is the only one.
ComPtr<IDispatch> FrameDocument::FindPublished(std::string_view name) const {
  if (closed_) return nullptr;
  for (const auto& [expando, value] : expandos_) {
    if (ToUtf8(expando) == name && value.type() == VarType::kDispatch) {
      return value.AsDispatch();
    }
  }
  return nullptr;
}

// Sent without waiting; the page's answer is not read.
void FrameDocument::SettleCall(int64_t call_id, bool ok,
                               const Json::Value& value) {
  if (closed_ || contexts_.main_world == 0) return;
  Flush();
  HostChanges();
  Json::Value params(Json::objectValue);
  params["functionDeclaration"] = kSettleFunction;
  params["executionContextId"] = contexts_.main_world;
  Json::Value& args = params["arguments"];
  args = Json::Value(Json::arrayValue);
  args.append(Arg(bridge_name_));
  args.append(Arg(static_cast<Json::Int64>(call_id)));
  args.append(Arg(ok));
  args.append(Arg(value));
  session_->Send("Runtime.callFunctionOn", params, nullptr);
}

void FrameDocument::OnPageMessage(const Json::Value& message) {
  if (closed_) return;
  // The page script's own messages, but their contents come from the page:
  // every member is checked.
  const std::optional<std::string> kind = JsonString(JsonField(message, "k"));
  if (kind == "visibility") {
    const std::optional<bool> visible = JsonBool(JsonField(message, "visible"));
    // A missing or non-boolean visible field makes the message ignored.
    if (!visible) return;
    if (auto tab = tab_.lock()) tab->OnVisibility(*this, *visible);
    return;
  }
  const Json::Value& items = JsonField(message, "items");
  if (kind != "batch" || !items.isArray()) return;
  // Keep this state (and the sinks' documents) alive while sinks run.
  std::shared_ptr<FrameDocument> keep = shared_from_this();
  for (const Json::Value& item : items) {
    // A sink or listener may close the document; the remaining items are then dropped.
    if (closed_) return;
    const std::string item_kind = JsonString(JsonField(item, "k")).value_or("");
    if (item_kind == "change") {
      // Cached state goes before sinks run, so a sink that reads it gets a fresh read.
      ForgetStateOf(item);
      DeliverChange(item);
    } else if (item_kind == "mouse") {
      DeliverMouse(item);
    } else if (item_kind == "event") {
      DeliverEvent(item);
    } else if (item_kind == "onclick") {
      DeliverClick(item);
    }
  }
}

void FrameDocument::ForgetStateOf(const Json::Value& item) {
  // The host's own writes of a value or check report these; the state
  // (disabled, read-only, type) follows attributes of other names.
  const std::optional<std::string> property =
      JsonString(JsonField(item, "prop"));
  // Writes to value or checked leave the cached state alone.
  if (property == "value" || property == "checked") return;
  const Json::Value& ref = JsonField(item, "el");
  const std::optional<int32_t> handle =
      ref.isArray() && !ref.empty() ? JsonInt(ref[0]) : std::nullopt;
  if (!handle) return;
  if (auto it = elements_.find(*handle); it != elements_.end()) {
    it->second->ForgetState();
  }
}

// Wrap may make a new wrapper for a handle not yet cached.
void FrameDocument::DeliverChange(const Json::Value& item) {
  if (sinks_.empty()) return;
  CChromiumEventObj::Fields fields;
  fields.type = u"propertychange";
  fields.src = ComPtr<IHtmlElement>(Wrap(JsonField(item, "el")).get());
  fields.property = JsonText(JsonField(item, "prop"));
  auto event = MakeComObject<CChromiumEventObj>(std::move(fields));
  // Sinks are called on a copy, so a sink that adds or removes sinks does not disturb the loop.
  auto sinks = sinks_;
  for (auto& [cookie, sink] : sinks) sink->onpropertychange(event.get());
}

void FrameDocument::DeliverMouse(const Json::Value& item) {
  if (sinks_.empty()) return;
  CChromiumEventObj::Fields fields;
  // Any type other than mouseover is delivered as mouseout.
  const bool over = JsonString(JsonField(item, "type")) == "mouseover";
  fields.type = over ? u"mouseover" : u"mouseout";
  fields.from = ComPtr<IHtmlElement>(Wrap(JsonField(item, "from")).get());
  fields.to = ComPtr<IHtmlElement>(Wrap(JsonField(item, "to")).get());
  // The source is the element entered for mouseover and the one left for mouseout.
  fields.src = over ? fields.to : fields.from;
  fields.client_x = IntOf(JsonField(item, "cx"));
  fields.client_y = IntOf(JsonField(item, "cy"));
  fields.screen_x = IntOf(JsonField(item, "sx"));
  fields.screen_y = IntOf(JsonField(item, "sy"));
  fields.offset_x = IntOf(JsonField(item, "ox"));
  fields.offset_y = IntOf(JsonField(item, "oy"));
  auto event = MakeComObject<CChromiumEventObj>(std::move(fields));
  auto sinks = sinks_;
  for (auto& [cookie, sink] : sinks) {
    if (over) {
      sink->onmouseover(event.get());
    } else {
      sink->onmouseout(event.get());
    }
  }
}

void FrameDocument::DeliverEvent(const Json::Value& item) {
  const std::optional<int32_t> id = JsonInt(JsonField(item, "l"));
  if (!id) return;
  auto it =
      std::find_if(listeners_.begin(), listeners_.end(),
                   [&](const Listener& entry) { return entry.id == *id; });
  if (it == listeners_.end()) return;
  // A held reference keeps the listener alive if it removes itself while handling.
  ComPtr<IDomEventListener> listener = it->listener;
  ComPtr<CChromiumDomEvent> event =
      CChromiumDomEvent::FromPage(*this, JsonField(item, "e"));
  listener->HandleEvent(event.get());
}

void FrameDocument::DeliverClick(const Json::Value& item) {
  const std::optional<int32_t> id = JsonInt(JsonField(item, "l"));
  if (!id) return;
  // Ids are unique, so the first match is the only one; the handler is copied before the call in
  // case it changes the map.
  for (auto& [handle, entry] : click_handlers_) {
    if (entry.first != *id) continue;
    ComPtr<IDispatch> handler = entry.second;
    handler->Invoke(DISPID_VALUE, DISPATCH_METHOD, {}, nullptr);
    return;
  }
}

// A second Close does nothing.
void FrameDocument::Close() {
  if (closed_) return;
  closed_ = true;
  drops_.clear();
  pending_ = Json::Value(Json::arrayValue);
  watched_.clear();
  // Let go of what may refer back to this document's objects.
  auto sinks = std::move(sinks_);
  auto listeners = std::move(listeners_);
  auto handlers = std::move(click_handlers_);
  auto expandos = std::move(expandos_);
  Variant opener = std::move(opener_);
  SummaryCache summaries = std::move(summary_cache_);
  summary_cache_ = SummaryCache();
  // Moved-from containers are cleared to leave them surely empty.
  sinks_.clear();
  listeners_.clear();
  click_handlers_.clear();
  expandos_.clear();
  opener_ = Variant();
}

}  // namespace corvane
