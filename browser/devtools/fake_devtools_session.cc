/*
 * Implements the fake session by recording every command and answering Call from queued or
 * standing answers. Callbacks of Send are held until Reply or Detach releases them. Events,
 * released replies and closed notices all go through Deliver, which posts them to the loop when
 * one is set and otherwise runs them at once.
 */
#include "browser/devtools/fake_devtools_session.h"

namespace corvane {
namespace {

DevToolsReply Closed() {
  DevToolsError error;
  error.kind = DevToolsError::Kind::kClosed;
  error.message = "session closed";
  return DevToolsReply::Failed(error);
}

}  // namespace

FakeDevToolsSession::FakeDevToolsSession(std::string session_id,
                                         std::string target_id,
                                         std::string target_type)
    : session_id_(std::move(session_id)),
      target_id_(std::move(target_id)),
      target_type_(std::move(target_type)) {}

// Commands are recorded even after Detach; a queued AnswerNext reply beats the standing Answer,
// and with neither the reply is an empty object.
DevToolsReply FakeDevToolsSession::Call(std::string_view method,
                                        Json::Value params, int64_t) {
  commands_.push_back({std::string(method), std::move(params)});
  if (!attached_) return Closed();
  if (auto next = next_answers_.find(std::string(method));
      next != next_answers_.end() && !next->second.empty()) {
    DevToolsReply reply = std::move(next->second.front());
    next->second.pop_front();
    return reply;
  }
  auto it = answers_.find(std::string(method));
  return it != answers_.end() ? it->second
                              : DevToolsReply::Ok(Json::objectValue);
}

// Recorded first, so MethodsSent shows it even when it goes unanswered.
void FakeDevToolsSession::Send(std::string_view method, Json::Value params,
                               ReplyCallback done) {
  commands_.push_back({std::string(method), std::move(params)});
  if (!done) return;
  if (!attached_) {
    Deliver([done] { done(Closed()); });
    return;
  }
  held_.emplace_back(std::string(method), std::move(done));
}

DevToolsSession::SubscriptionId FakeDevToolsSession::Subscribe(
    std::string method, EventHandler handler) {
  const SubscriptionId id = next_subscription_++;
  handlers_[id] = {std::move(method), std::move(handler)};
  return id;
}

void FakeDevToolsSession::Unsubscribe(SubscriptionId id) {
  handlers_.erase(id);
}

void FakeDevToolsSession::Emit(const std::string& method, Json::Value params) {
  // One shared event serves every task posted for it.
  auto event = std::make_shared<DevToolsEvent>();
  event->method = method;
  event->params = std::move(params);
  event->session_id = session_id_;
  // Tasks hold a weak pointer, so a task that comes up after the session is gone does nothing;
  // when the session is not owned by a shared_ptr the pointer is empty and every event is dropped.
  std::weak_ptr<FakeDevToolsSession> weak = weak_from_this();
  for (const auto& [id, entry] : handlers_) {
    if (!entry.first.empty() && entry.first != method) continue;
    // A subscription ended before its turn drops the event, as the real
    // session does.
    Deliver([weak, id = id, event] {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->handlers_.find(id);
      if (it == self->handlers_.end()) return;
      // Copied, because the handler may unsubscribe and erase the entry while it runs.
      EventHandler handler = it->second.second;  // may unsubscribe itself
      handler(*event);
    });
  }
}

bool FakeDevToolsSession::Reply(const std::string& method,
                                const DevToolsReply& reply) {
  // held_ is in send order, so the first match is the oldest Send of that method.
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->first != method) continue;
    ReplyCallback done = std::move(it->second);
    held_.erase(it);
    Deliver([done, reply] { done(reply); });
    return true;
  }
  return false;
}

void FakeDevToolsSession::Answer(const std::string& method,
                                 DevToolsReply reply) {
  answers_[method] = std::move(reply);
}

void FakeDevToolsSession::AnswerNext(const std::string& method,
                                     DevToolsReply reply) {
  next_answers_[method].push_back(std::move(reply));
}

void FakeDevToolsSession::Detach() {
  attached_ = false;
  // The held callbacks are moved out before any runs, so a callback that sends again changes no
  // deque being walked; with attached_ false such a Send gets kClosed rather than being held.
  auto held = std::move(held_);
  // A moved-from deque is in an unspecified state; clear leaves it empty.
  held_.clear();
  for (auto& [method, done] : held) {
    Deliver([done = std::move(done)] { done(Closed()); });
  }
}

std::vector<std::string> FakeDevToolsSession::MethodsSent(size_t from) const {
  std::vector<std::string> methods;
  for (size_t i = from; i < commands_.size(); ++i) {
    methods.push_back(commands_[i].method);
  }
  return methods;
}

void FakeDevToolsSession::Deliver(std::function<void()> task) {
  if (loop_) {
    loop_->PostTask(std::move(task));
  } else {
    task();
  }
}

}  // namespace corvane
