// DevToolsSession: one DevTools protocol session with one target of the
// browser (the browser itself, a page, an out-of-process frame, a worker).
//
// Commands go out with Call (blocking, with a deadline) or Send (the reply
// goes to a callback). Events of the target come to handlers subscribed by
// method name ("Page.lifecycleEvent"). A session whose target went away is
// closed: every pending and later command fails with kClosed.
//
// Threads: every member may be called from any thread, except that Call
// must not be called from the connection's reader thread (it would wait for
// a reply only that thread can read): there it fails with kWrongThread at
// once. Event handlers and Send's callbacks run on the session's event loop
// when one is set (SetEventLoop), posted as tasks in the order the messages
// arrived; without a loop they run on the reader thread and must not block.
//
// Order: the reader thread hands out messages in pipe order. An event that
// arrived before a command's reply is posted to the loop before Call
// returns, so the caller finds it queued (a MutationObserver's binding call
// is delivered just before the reply of the command that made the change).
//
// Ownership: the connection (DevToolsConnection) creates the sessions and
// shares them; a caller may keep a std::shared_ptr after the target is gone
// (it is then closed). The event loop given to SetEventLoop must outlive
// the session's attachment, or be unset first with SetEventLoop(nullptr).
#ifndef BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_
#define BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api/message_loop.h"

namespace corvane {

struct DevToolsError {
  enum class Kind {
    kProtocol,     // the browser answered with an error object
    kTimeout,      // no reply before the deadline
    kClosed,       // the session or the whole connection went away
    kWrongThread,  // Call on the reader thread
  };
  Kind kind = Kind::kProtocol;
  // The protocol's error code for kProtocol (e.g. -32000), else 0.
  int code = 0;
  std::string message;

  // "protocol error -32000: No node with given id found", "timeout ...".
  std::string ToString() const;
};

// The answer to one command: its "result" object, or an error.
class DevToolsReply {
 public:
  static DevToolsReply Ok(Json::Value result);
  static DevToolsReply Failed(DevToolsError error);

  bool ok() const { return ok_; }
  // The result object; an empty object when the reply failed.
  const Json::Value& result() const { return result_; }
  // Meaningful only when !ok().
  const DevToolsError& error() const { return error_; }

 private:
  bool ok_ = false;
  Json::Value result_{Json::objectValue};
  DevToolsError error_;
};

// One event as the browser sent it.
struct DevToolsEvent {
  std::string method;  // "Target.attachedToTarget"
  Json::Value params;  // the event's params object (an object, maybe empty)
  std::string session_id;
};

class DevToolsSession {
 public:
  using ReplyCallback = std::function<void(const DevToolsReply&)>;
  using EventHandler = std::function<void(const DevToolsEvent&)>;
  // Names a subscription; 0 never names one.
  using SubscriptionId = uint64_t;

  static constexpr int64_t kDefaultTimeoutMs = 30000;

  virtual ~DevToolsSession() = default;

  // The protocol's sessionId; empty for the browser's own session.
  virtual const std::string& session_id() const = 0;
  // The target's id; empty for the browser's own session.
  virtual const std::string& target_id() const = 0;
  // "page", "iframe", "worker", ...; "browser" for the browser's session.
  virtual const std::string& target_type() const = 0;
  // False once the target detached or the connection closed.
  virtual bool attached() const = 0;

  // Sends `method` with `params` (an object, or null for none) and waits
  // for its reply, at most timeout_ms on the connection's clock.
  virtual DevToolsReply Call(std::string_view method,
                             Json::Value params = Json::Value(),
                             int64_t timeout_ms = kDefaultTimeoutMs) = 0;

  // Sends `method` without waiting. `done` (may be empty) gets the reply,
  // or kClosed when the session ends first; it runs on the event loop, or
  // on the reader thread when no loop is set. Commands of one session reach
  // the browser in the order they were sent, Call and Send alike.
  virtual void Send(std::string_view method, Json::Value params,
                    ReplyCallback done) = 0;

  // Calls `handler` for every event named `method` of this session from
  // now on; an empty method subscribes to every event of the session.
  virtual SubscriptionId Subscribe(std::string method,
                                   EventHandler handler) = 0;
  // Stops a subscription. An event already posted to the loop for it is
  // dropped when it comes up. Unknown ids are ignored.
  virtual void Unsubscribe(SubscriptionId id) = 0;

  // Where handlers and Send callbacks run from now on (nullptr: on the
  // reader thread). Set it in the connection's attach handler to have the
  // target's first events on the loop already. When it returns, no post to
  // the previous loop is under way: a loop may be destroyed after it was
  // replaced here (tasks already queued on it stay there).
  virtual void SetEventLoop(MessageLoop* loop) = 0;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_
