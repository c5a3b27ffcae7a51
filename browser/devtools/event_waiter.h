// EventWaiter: collects the events of one method on a session so a thread
// can wait for one that matches, with a deadline on the clock.
//
// The session must deliver on its reader thread (no event loop set), or on
// a loop that some other thread runs: the waiting thread only waits, it
// does not pump a loop.
//
// Ownership: the waiting code keeps it on its stack; it unsubscribes on
// destruction. Threads: Wait on one thread; events come from another.
#ifndef BROWSER_DEVTOOLS_EVENT_WAITER_H_
#define BROWSER_DEVTOOLS_EVENT_WAITER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "browser/devtools/devtools_session.h"
#include "platform/api/clock.h"

namespace corvane {

class EventWaiter {
 public:
  using Match = std::function<bool(const Json::Value& params)>;

  // Starts collecting `method` events of `session` (every event when the
  // method is empty).
  EventWaiter(std::shared_ptr<DevToolsSession> session, std::string method,
              Clock& clock);
  ~EventWaiter();
  EventWaiter(const EventWaiter&) = delete;
  EventWaiter& operator=(const EventWaiter&) = delete;

  // The params of the first collected event (since the waiter was made)
  // for which match is true, waiting up to timeout_ms for it; nullopt at
  // the deadline or when the session detached. Matched events stay
  // collected.
  std::optional<Json::Value> Wait(const Match& match, int64_t timeout_ms);
  // Every collected event's params so far.
  std::vector<Json::Value> Collected();

 private:
  struct State {
    Mutex mutex;
    CondVar changed;
    std::vector<Json::Value> events GUARDED_BY(mutex);
  };

  std::shared_ptr<DevToolsSession> session_;
  Clock& clock_;
  std::shared_ptr<State> state_;
  DevToolsSession::SubscriptionId subscription_;
};

}  // namespace corvane

#endif  // BROWSER_DEVTOOLS_EVENT_WAITER_H_
