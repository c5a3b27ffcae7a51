// DevToolsConnection: the DevTools protocol over the two pipe descriptors
// of a Chromium started with --remote-debugging-pipe.
//
// A reader thread splits the incoming bytes into messages, hands replies to
// the commands waiting for them (by command id) and events to the session
// named by their sessionId (none: the browser's session). With
// StartAutoAttach, every target the browser creates (pages, out-of-process
// frames, workers) is attached in flat mode, paused until it is set up:
// the reader thread creates its session, sends Target.setAutoAttach to it
// (page and frame targets, so their own frames are attached too), calls the
// attach handler, and then Runtime.runIfWaitingForDebugger. Commands the
// handler sends reach the target before it runs any script.
//
// Ownership: the browser object owns the connection; sessions may outlive
// it (they are closed then). Threads: members from any thread except the
// reader thread, which runs the attach and detach handlers. The destructor
// closes the command pipe (which ends Chromium) and joins the reader.
#ifndef BROWSER_DEVTOOLS_DEVTOOLS_CONNECTION_H_
#define BROWSER_DEVTOOLS_DEVTOOLS_CONNECTION_H_

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "browser/devtools/devtools_session.h"
#include "platform/api/clock.h"

namespace corvane {

class DevToolsConnection {
 public:
  // Runs on the reader thread for each newly attached target, before it is
  // resumed. `target_info` is the protocol's TargetInfo; `parent` is the
  // session that attached it (the browser's for pages). The handler may
  // Send (not Call), Subscribe and SetEventLoop on the new session.
  using AttachHandler =
      std::function<void(const std::shared_ptr<DevToolsSession>& session,
                         const Json::Value& target_info,
                         const std::shared_ptr<DevToolsSession>& parent)>;
  // Runs on the reader thread when a target's session ended (detached,
  // target closed, or the connection closed).
  using DetachHandler =
      std::function<void(const std::shared_ptr<DevToolsSession>& session)>;

  // Takes ownership of both descriptors. `clock` measures Call deadlines
  // and must outlive the connection. The reader starts at once.
  DevToolsConnection(int command_fd, int reply_fd, Clock& clock);
  ~DevToolsConnection();
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  // Set both before StartAutoAttach.
  void SetAttachHandler(AttachHandler handler);
  void SetDetachHandler(DetachHandler handler);

  // The browser's own session (no sessionId).
  std::shared_ptr<DevToolsSession> browser_session();

  // Target.setAutoAttach {autoAttach, flatten, waitForDebuggerOnStart} on
  // the browser session; existing pages attach too.
  DevToolsReply StartAutoAttach(
      int64_t timeout_ms = DevToolsSession::kDefaultTimeoutMs);

  // The attached session of a target, nullptr when none (yet).
  std::shared_ptr<DevToolsSession> FindTarget(const std::string& target_id);
  // Waits until the target attached; nullptr at the deadline or when the
  // connection closed.
  std::shared_ptr<DevToolsSession> WaitForTarget(const std::string& target_id,
                                                 int64_t timeout_ms);

  // Closes the command pipe; Chromium quits, its end of the reply pipe
  // closes, and every session is closed. Returns at once.
  void Close();
  // True once the reader saw the end of the reply pipe (after Close, once
  // Chromium has quit) or the connection was destroyed.
  bool closed() const;
  // Messages the reader dropped because it could not use them (a member of
  // another type than the protocol's; see devtools_message.h). The first
  // one is logged to stderr. A reply among them fails its command.
  uint64_t unusable_messages() const;

  // Waits until the reader saw the end of the reply pipe.
  void WaitUntilClosed();

  class Core;

 private:
  std::shared_ptr<Core> core_;
  std::thread reader_;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_DEVTOOLS_CONNECTION_H_
