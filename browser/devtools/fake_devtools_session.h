// FakeDevToolsSession: a DevTools session with no browser behind it, for
// tests of what drives a session (the page model's tab). The test plays the
// browser: it emits events and answers the commands sent with a callback.
//
// Every command is recorded (method and params, in the order sent). Call
// answers at once from the answers set with Answer (an empty result by
// default), or from the answers queued for the next calls with AnswerNext
// (first queued, first used). Send without a callback is answered by nobody;
// Send with one is held until the test replies to it (Reply, oldest of that
// method first), as the browser's reply comes when the browser sends it. Events
// and replies run like the real session's: posted to the event loop when
// one is set (in the order emitted), else at once on the caller's thread.
//
// Ownership: shared (made with std::make_shared); the test keeps it and hands
// it to the code under test. Threads: the test's thread only (the loop's thread
// when a loop is set). Detach closes the session: held callbacks get kClosed,
// later commands fail with kClosed.
#ifndef BROWSER_DEVTOOLS_FAKE_DEVTOOLS_SESSION_H_
#define BROWSER_DEVTOOLS_FAKE_DEVTOOLS_SESSION_H_

#include <json/json.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/devtools/devtools_session.h"

namespace corvane {

class FakeDevToolsSession
    : public DevToolsSession,
      public std::enable_shared_from_this<FakeDevToolsSession> {
 public:
  struct Command {
    std::string method;
    Json::Value params;
  };

  FakeDevToolsSession(std::string session_id, std::string target_id,
                      std::string target_type);

  const std::string& session_id() const override { return session_id_; }
  const std::string& target_id() const override { return target_id_; }
  const std::string& target_type() const override { return target_type_; }
  bool attached() const override { return attached_; }
  DevToolsReply Call(std::string_view method, Json::Value params,
                     int64_t timeout_ms) override;
  void Send(std::string_view method, Json::Value params,
            ReplyCallback done) override;
  SubscriptionId Subscribe(std::string method, EventHandler handler) override;
  void Unsubscribe(SubscriptionId id) override;
  void SetEventLoop(MessageLoop* loop) override { loop_ = loop; }

  // --- The browser's side ---

  // Delivers an event to the subscribers of its method (and of every
  // event).
  void Emit(const std::string& method, Json::Value params);
  // Answers the oldest held Send of `method`; false when none is held.
  bool Reply(const std::string& method, const DevToolsReply& reply);
  // What Call answers for `method` from now on.
  void Answer(const std::string& method, DevToolsReply reply);
  // What the next Call of `method` answers (before the standing answer).
  void AnswerNext(const std::string& method, DevToolsReply reply);
  // The target went away.
  void Detach();

  const std::vector<Command>& commands() const { return commands_; }
  // The methods sent, in order, from the `from`th command on.
  std::vector<std::string> MethodsSent(size_t from = 0) const;
  size_t held_replies() const { return held_.size(); }

 private:
  // Runs `task` on the event loop (at once when none is set).
  void Deliver(std::function<void()> task);

  std::string session_id_;
  std::string target_id_;
  std::string target_type_;
  bool attached_ = true;
  MessageLoop* loop_ = nullptr;
  std::vector<Command> commands_;
  std::map<std::string, DevToolsReply> answers_;
  std::map<std::string, std::deque<DevToolsReply>> next_answers_;
  std::deque<std::pair<std::string, ReplyCallback>> held_;
  std::map<SubscriptionId, std::pair<std::string, EventHandler>> handlers_;
  SubscriptionId next_subscription_ = 1;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_FAKE_DEVTOOLS_SESSION_H_
