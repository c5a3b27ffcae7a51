/*
 * Collects a session's event params into a shared State that the subscription handler fills under
 * its mutex before signalling. Wait scans the collected events for a match and sleeps on the
 * condition variable between scans, until the deadline or a detach.
 */
#include "browser/devtools/event_waiter.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace corvane {

EventWaiter::EventWaiter(std::shared_ptr<DevToolsSession> session,
                         std::string method, Clock& clock)
    : session_(std::move(session)),
      clock_(clock),
      state_(std::make_shared<State>()) {
  // The handler captures the State by shared_ptr, not this, so a handler still running on the
  // delivering thread while the waiter is destroyed only touches live State.
  subscription_ = session_->Subscribe(
      std::move(method), [state = state_](const DevToolsEvent& event) {
        {
          MutexLock lock(state->mutex);
          state->events.push_back(event.params);
        }
        state->changed.SignalAll();
      });
}

EventWaiter::~EventWaiter() { session_->Unsubscribe(subscription_); }

std::optional<Json::Value> EventWaiter::Wait(const Match& match,
                                             int64_t timeout_ms) {
  // A negative timeout counts as 0: one scan of what is already collected, then nullopt.
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(timeout_ms, 0);
  MutexLock lock(state_->mutex);
  // checked survives the wakeups, so each event is matched once; events only grow.
  size_t checked = 0;
  for (;;) {
    for (; checked < state_->events.size(); ++checked) {
      if (!match || match(state_->events[checked])) {
        return state_->events[checked];
      }
    }
    const int64_t now = clock_.NowMs();
    // Tested after the scan, so an event that came before a detach is still returned.
    if (now >= deadline || !session_->attached()) return std::nullopt;
    // Woken by each event; a detach is noticed within a short slice.
    state_->changed.WaitFor(
        state_->mutex,
        std::chrono::milliseconds(std::min<int64_t>(deadline - now, 200)));
  }
}

std::vector<Json::Value> EventWaiter::Collected() {
  MutexLock lock(state_->mutex);
  return state_->events;
}

}  // namespace corvane
