// FrameDocument: one document loaded in one frame of a Chromium tab, as
// the page-model objects see it. It names the document's two execution
// contexts (the page script's own world, where every read and write runs,
// and the page's main world, where script objects live and execScript
// runs), owns the host's side of the page script's element handles, the
// document's event connections and listeners, and the window's expando
// properties (the published script objects).
//
// Object identity: at most one element object per handle, one document and
// one window object at a time (weak back-pointers cleared on final
// release); the objects keep this state alive, never the reverse. A handle
// whose element object went away is dropped in the page with the next
// call.
//
// When the frame loads another document, the tab calls Close: sinks,
// listeners and published objects are let go (they may hold the objects
// of this document in a cycle), and every later call fails, which callers
// treat as absence.
//
// Owned (shared) by the tab's frame record and by the objects handed out.
// Tab thread only.
#ifndef BROWSER_PAGE_FRAME_DOCUMENT_H_
#define BROWSER_PAGE_FRAME_DOCUMENT_H_

#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/com/unknown.h"
#include "base/com/variant.h"
#include "browser/devtools/devtools_session.h"
#include "platform/api/message_loop.h"
#include "platform/api/page/html_collection.h"
#include "platform/api/page/html_document.h"
#include "platform/api/page/html_events.h"

namespace corvane {

class CChromiumDocument;
class CChromiumElement;
class CChromiumWindow;
class ChromiumTab;
class IHtmlWindow;

class FrameDocument : public std::enable_shared_from_this<FrameDocument> {
 public:
  struct Contexts {
    int page_world = 0;  // the page script's world
    int main_world = 0;  // the page's own world
  };

  FrameDocument(std::weak_ptr<ChromiumTab> tab,
                std::shared_ptr<DevToolsSession> session, std::string frame_id,
                Contexts contexts, std::string origin, std::string bridge_name,
                MessageLoop& loop);
  ~FrameDocument();
  FrameDocument(const FrameDocument&) = delete;
  FrameDocument& operator=(const FrameDocument&) = delete;

  // Runs operation `op` of the page script with `args` (an array) and
  // returns its JSON result; nullopt when the document is gone or the
  // operation threw.
  std::optional<Json::Value> Run(std::string_view op, Json::Value args);
  // Queues operation `op` of the page script (a write whose answer the
  // caller does not need) to go with the next call into the page: the next
  // Run (in the same command, before it), or the flush the tab's loop runs
  // as its next task (a pump sends it). The page sees the queued writes in
  // order, with its microtasks run between them, as separate calls. When
  // `watch` names an element handle, the flush answers that element's
  // state (KnownState). False when the document is gone.
  bool Defer(std::string_view op, Json::Value args, int32_t watch = 0);
  // Sends the queued writes now (one call), if any.
  void Flush();

  // Runs `function_declaration` in the main world with `args` (values);
  // the result by value, nullopt on failure or exception. await_promise
  // waits for a returned Promise.
  std::optional<Json::Value> CallInMainWorld(
      const std::string& function_declaration, const Json::Value& args,
      bool await_promise);

  // Evaluates script text in the main world (as the page's own code, but
  // not subject to the page's content policy); its value by value.
  std::optional<Json::Value> EvaluateInMainWorld(const std::string& code);

  // The frame id of the frame whose owner element is `handle` (an iframe);
  // empty when none.
  std::string FrameIdOf(int32_t handle);

  // The element object of a handle reference ([handle, tagName]); null
  // for anything else.
  ComPtr<CChromiumElement> Wrap(const Json::Value& ref);
  // The element object of `handle`, whose tagName is `tag`.
  ComPtr<CChromiumElement> Wrap(int32_t handle, const std::u16string& tag);
  ComPtr<CChromiumDocument> Document();
  ComPtr<CChromiumWindow> Window();
  void Forget(int32_t handle);
  void Forget(const CChromiumDocument* document);
  void Forget(const CChromiumWindow* window);

  // Document event connections.
  uint32_t AddSink(ComPtr<IHtmlDocumentEvents> sink);
  bool RemoveSink(uint32_t cookie);

  // Listeners of the host on a node of this document (handle 0: the
  // document itself). One entry per (handle, type, listener, capture).
  HRESULT AddListener(int32_t handle, std::u16string_view type,
                      IDomEventListener* listener, bool capture);
  HRESULT RemoveListener(int32_t handle, std::u16string_view type,
                         IDomEventListener* listener, bool capture);
  // The onclick handler the host set on an element; null to clear.
  HRESULT SetClickHandler(int32_t handle, ComPtr<IDispatch> handler);
  ComPtr<IDispatch> ClickHandler(int32_t handle) const;

  // Window expandos: DISPIDs from kExpandoBase up. A dispatch value is
  // published as a script object of the main world; other values are
  // assigned to the window property.
  static constexpr DISPID kExpandoBase = 10000;
  HRESULT FindExpando(std::u16string_view name, bool ensure, DISPID* id);
  HRESULT PutExpando(DISPID id, const Variant& value);
  HRESULT GetExpando(DISPID id, Variant* value) const;
  // The script object published under `name` (exact), or null.
  ComPtr<IDispatch> FindPublished(std::string_view name) const;
  // Settles call `call_id` of the main world's script objects.
  void SettleCall(int64_t call_id, bool ok, const Json::Value& value);

  Variant& opener() { return opener_; }

  // The last whole-collection summary read, kept while the page's shape
  // (its elements and their attributes) is unchanged: the page script
  // counts its shape's changes (a MutationObserver started at the first
  // read) and answers a read of the same generation with "same". The
  // summaries hold their elements' wrappers, so their handles stay valid.
  struct SummaryCache {
    std::string key;  // the collection and the extra attributes
    int64_t generation = -1;
    std::vector<ElementSummary> rows;
    // The snapshot the rows were read or confirmed in, when they are the
    // whole document's elements (getElementById answers from them while
    // it holds); 0 otherwise.
    uint64_t whole_document_in = 0;
  };
  SummaryCache& summary_cache() { return summary_cache_; }

  // What a summary read tells about its elements (their control type)
  // stands for the rest of the host's current task: BeginSnapshot names
  // the snapshot the values read now belong to, and snapshot() is that
  // name while it holds, 0 after. It ends when the tab's loop runs its next
  // task (the page's own changes made meanwhile are seen from then on, as
  // their notifications are), when the host changes the page (any call
  // other than a read) and when the document closes.
  uint64_t BeginSnapshot();
  uint64_t snapshot() const {
    return snapshot_open_ && !closed_ ? snapshot_ : 0;
  }

  // What the host knows of a control's state (disabled, read-only, type):
  // it holds while the document is observed (every change of the page's
  // elements is reported), the host has made no change since (state_epoch
  // is unchanged) and no change of the element was reported; or, without
  // observation, within the snapshot it was read in.
  uint64_t state_epoch() const { return closed_ ? 0 : state_epoch_; }
  bool observing() const { return observing_ && !closed_; }

  // A message of the page script (change batch, listened event, click of
  // a host handler), delivered on the tab's thread.
  void OnPageMessage(const Json::Value& message);

  // The frame left this document; see the header comment.
  void Close();
  bool closed() const { return closed_; }

  const std::shared_ptr<DevToolsSession>& session() const { return session_; }
  const std::string& frame_id() const { return frame_id_; }
  const Contexts& contexts() const { return contexts_; }
  void set_main_world(int id) { contexts_.main_world = id; }
  // The origin of the frame's main world, as the browser reports it.
  const std::string& origin() const { return origin_; }
  void set_origin(std::string origin) { origin_ = std::move(origin); }
  MessageLoop& loop() const { return loop_; }
  // Calls made into the page for this document so far (round trips).
  uint64_t call_count() const { return call_count_; }
  std::shared_ptr<ChromiumTab> tab() const { return tab_.lock(); }

 private:
  struct Listener {
    int32_t id = 0;
    int32_t handle = 0;
    std::u16string type;
    ComPtr<IDomEventListener> listener;
    bool capture = false;
  };

  void EndSnapshot() { snapshot_open_ = false; }
  // Posts `run` as the loop's next task for this document (while it
  // lives), unless `posted` says one is queued already.
  void PostOnce(bool FrameDocument::*posted, void (FrameDocument::*run)());
  // The host changes the page (or lets page code run): what it knew ends.
  void HostChanges() {
    snapshot_open_ = false;
    ++state_epoch_;
  }
  // Sends the queued writes, then `op` (when given) in one call; the
  // answer of `op` (null when none), nullopt when the call failed.
  std::optional<Json::Value> RunBatch(std::optional<std::string_view> op,
                                      Json::Value args);
  Json::Value TakeDrops();
  void ForgetStateOf(const Json::Value& item);
  // Evaluates `source` in the world `context`; false on failure.
  // One Runtime.callFunctionOn in the page world with params; a world
  // found without the page script gets it, and the call is made again.
  // Nothing when the call fails or throws.
  std::optional<DevToolsReply> CallPageWorld(const Json::Value& params);
  bool PutScriptIn(int context, const std::string& source);
  // Puts the script-object bridge into the main world, once per document,
  // when the browser did not; false when it was not put in now.
  bool InstallMainWorldScript();

  void DeliverChange(const Json::Value& item);
  void DeliverMouse(const Json::Value& item);
  void DeliverEvent(const Json::Value& item);
  void DeliverClick(const Json::Value& item);

  std::weak_ptr<ChromiumTab> tab_;
  std::shared_ptr<DevToolsSession> session_;
  std::string frame_id_;
  Contexts contexts_;
  std::string origin_;
  std::string bridge_name_;
  MessageLoop& loop_;
  bool closed_ = false;
  bool observing_ = false;
  // Putting the page script in failed; the host put the script-object
  // bridge in itself (once per document).
  bool page_script_refused_ = false;
  bool main_script_put_in_ = false;
  uint64_t call_count_ = 0;
  uint64_t state_epoch_ = 1;
  // Queued writes ([op, args] each), the handles whose state the flush
  // answers, and whether the loop has a flush task.
  Json::Value pending_{Json::arrayValue};
  std::vector<int32_t> watched_;
  bool flush_posted_ = false;

  std::map<int32_t, CChromiumElement*> elements_;
  std::unordered_set<int32_t> drops_;
  CChromiumDocument* document_object_ = nullptr;
  CChromiumWindow* window_object_ = nullptr;

  std::vector<std::pair<uint32_t, ComPtr<IHtmlDocumentEvents>>> sinks_;
  uint32_t next_cookie_ = 1;
  std::vector<Listener> listeners_;
  std::map<int32_t, std::pair<int32_t, ComPtr<IDispatch>>> click_handlers_;
  int32_t next_listener_ = 1;

  std::vector<std::pair<std::u16string, Variant>> expandos_;
  Variant opener_;
  SummaryCache summary_cache_;
  uint64_t snapshot_ = 0;
  bool snapshot_open_ = false;
  bool snapshot_end_posted_ = false;
};

// Text of a JSON string value; a null text for anything else.
Bstr JsonText(const Json::Value& value);

}  // namespace corvane

#endif  // BROWSER_PAGE_FRAME_DOCUMENT_H_
