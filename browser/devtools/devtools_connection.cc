/*
 * Carries the DevTools protocol over a command pipe and a reply pipe. A shared Core owns the
 * descriptors, the tables of pending commands, sessions and targets, and the reader loop.
 * PipeSession objects hold only a weak reference to the Core and route their Call and Send through
 * it. WriteCommand registers a Pending entry under a fresh id and writes the framed JSON; the
 * reader thread splits incoming bytes, and HandleMessage sends replies to their Pending entry by
 * id and events to the session named by sessionId. Attach and detach events update the tables and
 * run the user handlers on the reader thread, and when the reader loop ends, Shutdown fails every
 * pending command and detaches every session.
 */
#include "browser/devtools/devtools_connection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "browser/devtools/devtools_message.h"
#include "browser/devtools/json_read.h"
#include "browser/devtools/message_framer.h"

namespace corvane {
namespace {

// The reader intercepts these two events to keep its session and target tables current, then still
// delivers them to the subscribers of the session they arrived on.
constexpr char kAttachedEvent[] = "Target.attachedToTarget";
constexpr char kDetachedEvent[] = "Target.detachedFromTarget";

// Closed-connection and detached-session failures use kind kClosed, so callers can tell them apart
// from kTimeout and kWrongThread failures.
DevToolsReply ClosedReply(const std::string& why) {
  return DevToolsReply::Failed({DevToolsError::Kind::kClosed, 0, why});
}

// Used for the browser session in StartAutoAttach and for each new page or iframe session in
// OnAttached; waitForDebuggerOnStart keeps a new target paused until OnAttached sends
// Runtime.runIfWaitingForDebugger.
Json::Value AutoAttachParams() {
  Json::Value params(Json::objectValue);
  params["autoAttach"] = true;
  params["flatten"] = true;
  params["waitForDebuggerOnStart"] = true;
  return params;
}

}  // namespace

class PipeSession;

// Held by shared_ptr so the reader thread's lambda keeps it alive while sessions point to it
// weakly; Init must run after construction because weak_from_this is empty inside a constructor.
class DevToolsConnection::Core : public std::enable_shared_from_this<Core> {
 public:
  Core(int command_fd, int reply_fd, Clock& clock);
  ~Core();

  void Init();
  void ReaderLoop();
  void Wake();
  void CloseCommandPipe();

  DevToolsReply Call(const std::shared_ptr<PipeSession>& session,
                     std::string_view method, Json::Value params,
                     int64_t timeout_ms);
  void Send(const std::shared_ptr<PipeSession>& session,
            std::string_view method, Json::Value params,
            DevToolsSession::ReplyCallback done);

  std::shared_ptr<PipeSession> browser() const { return browser_; }
  uint64_t unusable_messages() const { return unusable_messages_.load(); }
  std::shared_ptr<PipeSession> FindTarget(const std::string& target_id);
  std::shared_ptr<PipeSession> WaitForTarget(const std::string& target_id,
                                             int64_t timeout_ms);
  bool closed();
  void WaitUntilClosed();

  void SetAttachHandler(AttachHandler handler);
  void SetDetachHandler(DetachHandler handler);

 private:
  // Complete fills this under mutex_ and Call reads it under the same lock; it is shared so it
  // outlives the pending_ entry that HandleReply erases.
  struct SyncWait {
    bool done = false;
    DevToolsReply reply;
  };
  // One outstanding command: Call sets wait, Send sets callback and session. session_id lets
  // OnDetached fail the commands of a detached session, and the weak session keeps a pending
  // command from holding its session alive.
  struct Pending {
    std::string session_id;
    std::shared_ptr<SyncWait> wait;
    DevToolsSession::ReplyCallback callback;
    std::weak_ptr<PipeSession> session;
  };

  // Registers and writes one command; returns its id, or 0 when it could
  // not be written (then nothing is registered).
  int64_t WriteCommand(const std::string& session_id, std::string_view method,
                       Json::Value params, Pending pending);
  void HandleMessage(const std::string& text);
  // Counts a message that cannot be used; the first one is logged.
  void DropUnusable(const std::string& problem);
  void HandleReply(int64_t id, const DevToolsReply& reply);
  void Complete(Pending pending, const DevToolsReply& reply);
  void OnAttached(const AttachedTarget& target,
                  const std::shared_ptr<PipeSession>& parent);
  void OnDetached(const std::string& session_id);
  void Shutdown();
  // The clock's time timeout_ms from now (now for a negative timeout).
  int64_t DeadlineAfter(int64_t timeout_ms);
  // Waits on changed_ once, at most until deadline; false when the deadline
  // has passed. Callers loop on their condition.
  bool WaitBefore(int64_t deadline) REQUIRES(mutex_);

  Clock& clock_;
  int reply_fd_;
  // Self-pipe used to stop the reader; both ends stay -1 when pipe2 fails, and then the reader
  // polls only the reply pipe.
  int wake_[2] = {-1, -1};

  Mutex write_mutex_;  // held while an id is taken and its text written
  int command_fd_ GUARDED_BY(write_mutex_);

  // WriteCommand locks write_mutex_ and then mutex_; taking them in the other order anywhere would
  // risk a deadlock.
  Mutex mutex_ ACQUIRED_AFTER(write_mutex_);
  CondVar changed_;
  bool closed_ GUARDED_BY(mutex_) = false;
  bool reader_done_ GUARDED_BY(mutex_) = false;
  // Pre-incremented from 0, so the first id is 1 and WriteCommand can use 0 to mean "not written".
  int64_t next_id_ GUARDED_BY(mutex_) = 0;
  // Default-constructed until ReaderLoop stores its id; Call compares against it because a
  // blocking Call on the reader thread could never see its reply.
  std::atomic<std::thread::id> reader_thread_{};
  std::atomic<uint64_t> unusable_messages_{0};
  std::map<int64_t, Pending> pending_ GUARDED_BY(mutex_);
  // Keyed by sessionId; targets_ is keyed by targetId, and browser_ is in neither table.
  std::map<std::string, std::shared_ptr<PipeSession>> sessions_
      GUARDED_BY(mutex_);
  std::map<std::string, std::shared_ptr<PipeSession>> targets_
      GUARDED_BY(mutex_);
  // Not guarded: only Init writes it, before the reader thread starts.
  std::shared_ptr<PipeSession> browser_;
  AttachHandler attach_handler_ GUARDED_BY(mutex_);
  DetachHandler detach_handler_ GUARDED_BY(mutex_);
};

// One session; the connection's core keeps it in its tables while the
// target is attached.
class PipeSession : public DevToolsSession,
                    public std::enable_shared_from_this<PipeSession> {
 public:
  PipeSession(std::weak_ptr<DevToolsConnection::Core> core,
              std::string session_id, std::string target_id,
              std::string target_type)
      : core_(std::move(core)),
        session_id_(std::move(session_id)),
        target_id_(std::move(target_id)),
        target_type_(std::move(target_type)) {}

  const std::string& session_id() const override { return session_id_; }
  const std::string& target_id() const override { return target_id_; }
  const std::string& target_type() const override { return target_type_; }
  bool attached() const override { return attached_.load(); }

  // Fails at once with kClosed when the Core is gone or the session is detached, instead of
  // writing a command that cannot be answered.
  DevToolsReply Call(std::string_view method, Json::Value params,
                     int64_t timeout_ms) override {
    auto core = core_.lock();
    if (!core || !attached()) return ClosedReply("session detached");
    return core->Call(shared_from_this(), method, std::move(params),
                      timeout_ms);
  }

  // Even on failure the callback runs, through Deliver, so callers always get exactly one reply
  // path.
  void Send(std::string_view method, Json::Value params,
            ReplyCallback done) override {
    auto core = core_.lock();
    if (!core || !attached()) {
      if (done) Deliver([done] { done(ClosedReply("session detached")); });
      return;
    }
    core->Send(shared_from_this(), method, std::move(params), std::move(done));
  }

  // Ids start at 1; an empty method matches every event in RunHandlers.
  SubscriptionId Subscribe(std::string method, EventHandler handler) override {
    MutexLock lock(mutex_);
    const SubscriptionId id = ++next_subscription_;
    subscriptions_[id] = {std::move(method), std::move(handler)};
    return id;
  }

  void Unsubscribe(SubscriptionId id) override {
    MutexLock lock(mutex_);
    subscriptions_.erase(id);
  }

  void SetEventLoop(MessageLoop* loop) override {
    MutexLock lock(mutex_);
    loop_ = loop;
  }

  // One-way: nothing sets attached_ back to true.
  void MarkDetached() { attached_.store(false); }

  // Runs `task` on the session's loop, or here when it has none.
  // The post happens under the session's lock, so once SetEventLoop has
  // replaced a loop no post to it is still under way.
  void Deliver(std::function<void()> task) {
    {
      MutexLock lock(mutex_);
      if (loop_) {
        loop_->PostTask(std::move(task));
        return;
      }
    }
    // Without a loop the task runs on the calling thread, which for events and replies is the
    // reader thread.
    task();
  }

  // The early check skips building a task when nobody subscribed; RunHandlers still matches
  // against the subscriptions present when it runs.
  void DeliverEvent(DevToolsEvent event) {
    {
      MutexLock lock(mutex_);
      if (subscriptions_.empty()) return;
    }
    auto self = shared_from_this();
    Deliver([self, event = std::move(event)] { self->RunHandlers(event); });
  }

 private:
  // Matching ids are collected first and each handler is fetched again under the lock, then called
  // without it, so a handler may Subscribe or Unsubscribe without deadlock and one removed by an
  // earlier handler is skipped.
  void RunHandlers(const DevToolsEvent& event) {
    std::vector<SubscriptionId> ids;
    {
      MutexLock lock(mutex_);
      for (const auto& [id, subscription] : subscriptions_) {
        if (subscription.method.empty() ||
            subscription.method == event.method) {
          ids.push_back(id);
        }
      }
    }
    for (SubscriptionId id : ids) {
      EventHandler handler;
      {
        MutexLock lock(mutex_);
        auto it = subscriptions_.find(id);
        if (it == subscriptions_.end()) continue;  // unsubscribed meanwhile
        handler = it->second.handler;
      }
      if (handler) handler(event);
    }
  }

  struct Subscription {
    std::string method;
    EventHandler handler;
  };

  const std::weak_ptr<DevToolsConnection::Core> core_;
  const std::string session_id_;
  const std::string target_id_;
  const std::string target_type_;
  std::atomic<bool> attached_{true};

  Mutex mutex_;
  std::map<SubscriptionId, Subscription> subscriptions_ GUARDED_BY(mutex_);
  SubscriptionId next_subscription_ GUARDED_BY(mutex_) = 0;
  // Not owned; null means Deliver runs tasks inline.
  MessageLoop* loop_ GUARDED_BY(mutex_) = nullptr;
};

DevToolsConnection::Core::Core(int command_fd, int reply_fd, Clock& clock)
    : clock_(clock), reply_fd_(reply_fd), command_fd_(command_fd) {
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

// command_fd_ is already -1 if CloseCommandPipe ran, so it is not closed twice.
DevToolsConnection::Core::~Core() {
  for (int fd : {reply_fd_, wake_[0], wake_[1], command_fd_}) {
    if (fd >= 0) close(fd);
  }
}

// Empty session id means WriteCommand adds no sessionId and HandleMessage routes events without
// one here.
void DevToolsConnection::Core::Init() {
  browser_ = std::make_shared<PipeSession>(weak_from_this(), "", "", "browser");
}

void DevToolsConnection::Core::SetAttachHandler(AttachHandler handler) {
  MutexLock lock(mutex_);
  attach_handler_ = std::move(handler);
}

void DevToolsConnection::Core::SetDetachHandler(DetachHandler handler) {
  MutexLock lock(mutex_);
  detach_handler_ = std::move(handler);
}

// The byte's value is not read; any readable data on wake_[0] makes the reader stop.
void DevToolsConnection::Core::Wake() {
  if (wake_[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = write(wake_[1], &byte, 1);
    (void)ignored;
  }
}

// Taking write_mutex_ keeps the descriptor from closing under a WriteCommand mid-write; afterwards
// WriteCommand returns 0.
void DevToolsConnection::Core::CloseCommandPipe() {
  MutexLock lock(write_mutex_);
  if (command_fd_ >= 0) close(command_fd_);
  command_fd_ = -1;
}

bool DevToolsConnection::Core::closed() {
  MutexLock lock(mutex_);
  return closed_;
}

// Example: now 1000 and timeout -5 give deadline 1000, so the first WaitBefore returns false
// without waiting.
int64_t DevToolsConnection::Core::DeadlineAfter(int64_t timeout_ms) {
  return clock_.NowMs() + std::max<int64_t>(timeout_ms, 0);
}

// Example: deadline 1500 and now 1200 wait at most 300 ms; a wake for any reason returns true, and
// the caller's next check or call decides.
bool DevToolsConnection::Core::WaitBefore(int64_t deadline) {
  const int64_t now = clock_.NowMs();
  if (now >= deadline) return false;
  changed_.WaitFor(mutex_, std::chrono::milliseconds(deadline - now));
  return true;
}

void DevToolsConnection::Core::WaitUntilClosed() {
  MutexLock lock(mutex_);
  while (!reader_done_) changed_.Wait(mutex_);
}

// The entry is registered before writing so a reply that arrives mid-write finds it; holding
// write_mutex_ across the write keeps framed messages from interleaving on the pipe.
int64_t DevToolsConnection::Core::WriteCommand(const std::string& session_id,
                                               std::string_view method,
                                               Json::Value params,
                                               Pending pending) {
  MutexLock write_lock(write_mutex_);
  int64_t id;
  {
    MutexLock lock(mutex_);
    if (closed_ || command_fd_ < 0) return 0;
    id = ++next_id_;
    pending_[id] = std::move(pending);
  }
  Json::Value message(Json::objectValue);
  message["id"] = Json::Int64(id);
  message["method"] = std::string(method);
  // Non-object params such as the null Json::Value from OnAttached are left out entirely.
  if (params.isObject()) message["params"] = std::move(params);
  if (!session_id.empty()) message["sessionId"] = session_id;
  const std::string framed = FrameMessage(CompactJson(message));
  size_t done = 0;
  while (done < framed.size()) {
    const ssize_t n =
        write(command_fd_, framed.data() + done, framed.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-length write or another error unregisters the command so no reply or timeout is
    // expected for it.
    if (n <= 0) {
      MutexLock lock(mutex_);
      pending_.erase(id);
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  return id;
}

DevToolsReply DevToolsConnection::Core::Call(
    const std::shared_ptr<PipeSession>& session, std::string_view method,
    Json::Value params, int64_t timeout_ms) {
  if (std::this_thread::get_id() == reader_thread_.load()) {
    return DevToolsReply::Failed(
        {DevToolsError::Kind::kWrongThread, 0,
         std::string(method) + " called on the DevTools reader thread"});
  }
  auto wait = std::make_shared<SyncWait>();
  Pending pending;
  pending.session_id = session->session_id();
  pending.wait = wait;
  // The Pending is copied, so both pending_ and this frame share the same SyncWait.
  const int64_t id =
      WriteCommand(session->session_id(), method, std::move(params), pending);
  if (id == 0) return ClosedReply("the browser connection is closed");
  // The deadline starts after the write, so time spent waiting for write_mutex_ is not counted.
  const int64_t deadline = DeadlineAfter(timeout_ms);
  MutexLock lock(mutex_);
  bool in_time = true;
  while (!wait->done && in_time) in_time = WaitBefore(deadline);
  // Erasing on timeout makes a late reply find no entry in HandleReply and be dropped.
  if (!wait->done) {
    pending_.erase(id);
    return DevToolsReply::Failed({DevToolsError::Kind::kTimeout, 0,
                                  std::string(method) +
                                      " got no reply within " +
                                      std::to_string(timeout_ms) + " ms"});
  }
  return std::move(wait->reply);
}

// A failed write delivers the closed reply through the session's loop, the same path a real reply
// takes.
void DevToolsConnection::Core::Send(const std::shared_ptr<PipeSession>& session,
                                    std::string_view method, Json::Value params,
                                    DevToolsSession::ReplyCallback done) {
  Pending pending;
  pending.session_id = session->session_id();
  pending.callback = done;
  pending.session = session;
  if (WriteCommand(session->session_id(), method, std::move(params),
                   std::move(pending)) == 0 &&
      done) {
    session->Deliver(
        [done] { done(ClosedReply("the browser connection is closed")); });
  }
}

std::shared_ptr<PipeSession> DevToolsConnection::Core::FindTarget(
    const std::string& target_id) {
  MutexLock lock(mutex_);
  auto it = targets_.find(target_id);
  return it == targets_.end() ? nullptr : it->second;
}

// Woken by OnAttached and Shutdown signalling changed_; a closed connection ends the wait early
// with nullptr.
std::shared_ptr<PipeSession> DevToolsConnection::Core::WaitForTarget(
    const std::string& target_id, int64_t timeout_ms) {
  const int64_t deadline = DeadlineAfter(timeout_ms);
  MutexLock lock(mutex_);
  for (;;) {
    auto it = targets_.find(target_id);
    if (it != targets_.end()) return it->second;
    if (closed_ || !WaitBefore(deadline)) return nullptr;
  }
}

// The framer keeps partial messages between reads, so a message split across several 64 KiB reads
// is still handed over whole.
void DevToolsConnection::Core::ReaderLoop() {
  reader_thread_.store(std::this_thread::get_id());
  MessageFramer framer;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    pollfd fds[2] = {{reply_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Polls only the reply pipe when the self-pipe could not be created, and blocks with no
    // timeout.
    const int ready = poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The wake byte wins even when reply data is pending; that data is never read.
    if (wake_[0] >= 0 && (fds[1].revents & POLLIN)) break;
    if (fds[0].revents == 0) continue;
    const ssize_t n = read(reply_fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // End of file or a read error ends the loop, which then runs Shutdown.
    if (n <= 0) break;
    for (const std::string& message :
         framer.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      HandleMessage(message);
    }
  }
  Shutdown();
}

void DevToolsConnection::Core::HandleMessage(const std::string& text) {
  DevToolsIncoming message = ReadDevToolsMessage(text);
  switch (message.kind) {
    case DevToolsIncoming::Kind::kNone:
      return;
    // A positive id still goes to HandleReply, so the waiting command completes with the reply the
    // reader built instead of running until its deadline.
    case DevToolsIncoming::Kind::kUnusable:
      DropUnusable(message.problem);
      if (message.id > 0) HandleReply(message.id, message.reply);
      return;
    case DevToolsIncoming::Kind::kReply:
      HandleReply(message.id, message.reply);
      return;
    case DevToolsIncoming::Kind::kEvent:
      break;
  }
  DevToolsEvent& event = message.event;
  std::shared_ptr<PipeSession> session;
  {
    MutexLock lock(mutex_);
    if (event.session_id.empty()) {
      session = browser_;
    } else {
      auto it = sessions_.find(event.session_id);
      if (it != sessions_.end()) session = it->second;
    }
  }
  // Events for unknown sessions, for example after a detach, are dropped.
  if (!session) return;
  // Here session is the parent that receives the attach event; OnAttached creates the child.
  if (event.method == kAttachedEvent) {
    AttachedTarget target;
    std::string problem;
    if (!ReadAttachedTarget(event.params, &target, &problem)) {
      DropUnusable(std::string(kAttachedEvent) + ": " + problem);
      return;
    }
    OnAttached(target, session);
  } else if (event.method == kDetachedEvent) {
    // Tables are updated and pending commands failed before the parent's subscribers see the
    // detach event.
    OnDetached(DetachedSessionId(event.params));
  }
  session->DeliverEvent(std::move(event));
}

// fetch_add returns the old count, so only the message that moves it from 0 to 1 is logged.
void DevToolsConnection::Core::DropUnusable(const std::string& problem) {
  if (unusable_messages_.fetch_add(1) == 0) {
    std::cerr << "corvane: dropped a DevTools message the browser host cannot "
                 "use ("
              << problem << "); later ones are dropped without a word\n";
  }
}

// The entry is removed under the lock, so each command completes at most once even when a timeout
// races the reply.
void DevToolsConnection::Core::HandleReply(int64_t id,
                                           const DevToolsReply& reply) {
  Pending pending;
  {
    MutexLock lock(mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // timed out before
    pending = std::move(it->second);
    pending_.erase(it);
  }
  Complete(std::move(pending), reply);
}

// Waiters are woken with SignalAll because Call, WaitForTarget and WaitUntilClosed all share
// changed_; callbacks run outside mutex_, on the reader thread if their session is gone.
void DevToolsConnection::Core::Complete(Pending pending,
                                        const DevToolsReply& reply) {
  if (pending.wait) {
    {
      MutexLock lock(mutex_);
      pending.wait->reply = reply;
      pending.wait->done = true;
    }
    changed_.SignalAll();
    return;
  }
  if (!pending.callback) return;
  auto callback = std::move(pending.callback);
  auto task = [callback, reply] { callback(reply); };
  if (auto session = pending.session.lock()) {
    session->Deliver(std::move(task));
  } else {
    task();
  }
}

// The tables are filled before the handler runs, so FindTarget and WaitForTarget see the session;
// the setAutoAttach command, the handler's commands, and then runIfWaitingForDebugger are written
// in that order, so the handler's setup reaches the target before it resumes.
void DevToolsConnection::Core::OnAttached(
    const AttachedTarget& target, const std::shared_ptr<PipeSession>& parent) {
  auto session = std::make_shared<PipeSession>(
      weak_from_this(), target.session_id, target.target_id, target.type);
  AttachHandler handler;
  {
    MutexLock lock(mutex_);
    sessions_[target.session_id] = session;
    // A target with an empty id gets a session but cannot be found by FindTarget.
    if (!session->target_id().empty()) targets_[session->target_id()] = session;
    handler = attach_handler_;
  }
  changed_.SignalAll();
  if (target.type == "page" || target.type == "iframe") {
    // A null callback means the reply is discarded in Complete.
    session->Send("Target.setAutoAttach", AutoAttachParams(), nullptr);
  }
  if (handler) handler(session, target.target_info, parent);
  if (target.waiting_for_debugger) {
    session->Send("Runtime.runIfWaitingForDebugger", Json::Value(), nullptr);
  }
}

// The targets_ entry is removed only if it still points at this session, because a newer session
// for the same target may have replaced it.
void DevToolsConnection::Core::OnDetached(const std::string& session_id) {
  std::shared_ptr<PipeSession> session;
  std::vector<Pending> failed;
  DetachHandler handler;
  {
    MutexLock lock(mutex_);
    auto it = sessions_.find(session_id);
    if (it == sessions_.end()) return;
    session = it->second;
    sessions_.erase(it);
    auto target = targets_.find(session->target_id());
    if (target != targets_.end() && target->second == session) {
      targets_.erase(target);
    }
    for (auto p = pending_.begin(); p != pending_.end();) {
      if (p->second.session_id == session_id) {
        failed.push_back(std::move(p->second));
        p = pending_.erase(p);
      } else {
        ++p;
      }
    }
    handler = detach_handler_;
  }
  // Marked before the failed commands complete, so their callbacks already see the session as
  // detached.
  session->MarkDetached();
  for (Pending& pending : failed) {
    Complete(std::move(pending), ClosedReply("the target detached"));
  }
  if (handler) handler(session);
}

// closed_ is set under the same lock as pending_ is drained, so no WriteCommand can register
// afterwards; reader_done_ is set only after the detach handlers ran, which WaitUntilClosed relies
// on. The browser session is marked detached but never passed to the handler.
void DevToolsConnection::Core::Shutdown() {
  std::vector<Pending> failed;
  std::vector<std::shared_ptr<PipeSession>> sessions;
  DetachHandler handler;
  {
    MutexLock lock(mutex_);
    closed_ = true;
    for (auto& [id, pending] : pending_) failed.push_back(std::move(pending));
    pending_.clear();
    for (auto& [id, session] : sessions_) sessions.push_back(session);
    sessions_.clear();
    targets_.clear();
    handler = detach_handler_;
  }
  browser_->MarkDetached();
  for (auto& session : sessions) session->MarkDetached();
  for (Pending& pending : failed) {
    Complete(std::move(pending), ClosedReply("the browser connection closed"));
  }
  if (handler) {
    for (auto& session : sessions) handler(session);
  }
  {
    MutexLock lock(mutex_);
    reader_done_ = true;
  }
  changed_.SignalAll();
}

// Init must finish before the thread starts, since the reader may call methods that use browser_.
DevToolsConnection::DevToolsConnection(int command_fd, int reply_fd,
                                       Clock& clock)
    : core_(std::make_shared<Core>(command_fd, reply_fd, clock)) {
  core_->Init();
  reader_ = std::thread([core = core_] { core->ReaderLoop(); });
}

// Closing first makes later commands fail fast; the wake byte then stops the reader, which runs
// Shutdown before the join returns.
DevToolsConnection::~DevToolsConnection() {
  core_->CloseCommandPipe();
  core_->Wake();
  if (reader_.joinable()) reader_.join();
}

void DevToolsConnection::SetAttachHandler(AttachHandler handler) {
  core_->SetAttachHandler(std::move(handler));
}

void DevToolsConnection::SetDetachHandler(DetachHandler handler) {
  core_->SetDetachHandler(std::move(handler));
}

std::shared_ptr<DevToolsSession> DevToolsConnection::browser_session() {
  return core_->browser();
}

// A blocking Call on the browser session, so it fails with kWrongThread if run on the reader
// thread.
DevToolsReply DevToolsConnection::StartAutoAttach(int64_t timeout_ms) {
  return core_->browser()->Call("Target.setAutoAttach", AutoAttachParams(),
                                timeout_ms);
}

std::shared_ptr<DevToolsSession> DevToolsConnection::FindTarget(
    const std::string& target_id) {
  return core_->FindTarget(target_id);
}

std::shared_ptr<DevToolsSession> DevToolsConnection::WaitForTarget(
    const std::string& target_id, int64_t timeout_ms) {
  return core_->WaitForTarget(target_id, timeout_ms);
}

// Does not wake the reader; the reader stops only when the reply pipe reaches end of file or a
// read fails.
void DevToolsConnection::Close() { core_->CloseCommandPipe(); }

bool DevToolsConnection::closed() const { return core_->closed(); }

uint64_t DevToolsConnection::unusable_messages() const {
  return core_->unusable_messages();
}

void DevToolsConnection::WaitUntilClosed() { core_->WaitUntilClosed(); }

}  // namespace corvane
