// MessageLoop: the queue of one thread (a browser tab's thread, the
// updater's dialog thread). Work from anywhere reaches the thread by posting
// a task; the thread runs its tasks in the order they were posted, when it
// pumps. Window messages, timers and page events all travel through it.
//
// Thread contract: PostTask, PostDelayedTask and CancelDelayedTask may be
// called from any thread. Every other member is called only on the loop's
// own thread.
//
// Order: ready tasks run first, in the order they were posted; a delayed
// task runs once no ready task is left and its deadline has come, earliest
// deadline first, equal deadlines in the order they were posted. (This is
// the priority a desktop thread gives posted messages over timer messages.)
//
// Implementations: platform/memory/clock (VirtualMessageLoop on a
// VirtualClock, for tests and tools) and platform/linux/clock
// (RealMessageLoop, for programs).
#ifndef PLATFORM_API_MESSAGE_LOOP_H_
#define PLATFORM_API_MESSAGE_LOOP_H_

#include <cstdint>
#include <functional>

#include "platform/api/clock.h"

namespace corvane {

class MessageLoop {
 public:
  using Task = std::function<void()>;
  // Names a delayed task; 0 never names one.
  using DelayedTaskId = uint64_t;

  virtual ~MessageLoop() = default;

  // Queues task to run on the loop's thread after the tasks already queued.
  virtual void PostTask(Task task) = 0;
  // Runs every task that is ready now (including tasks those tasks post),
  // then returns; true when at least one ran. This is what "pump the
  // messages" means for page events. Delayed tasks whose deadline has come
  // are ready too.
  virtual bool RunPending() = 0;
  // The clock of this loop's timers.
  virtual Clock& clock() = 0;

  // Queues task to run once clock().NowMs() has reached the current time
  // plus delay_ms (a negative delay counts as 0). Returns the id that
  // CancelDelayedTask takes; 0 when the loop has no timers (a loop written
  // before timers existed).
  virtual DelayedTaskId PostDelayedTask(int64_t delay_ms, Task task) {
    return 0;
  }
  // Drops a delayed task that has not started yet. False when it already
  // ran or started, was cancelled before, or id names nothing.
  virtual bool CancelDelayedTask(DelayedTaskId id) { return false; }

  // Runs tasks (waiting for more when none is ready) until done() is true;
  // done() is checked before the first task and after every task. May be
  // called from inside a task: that is a nested (modal) loop, which runs the
  // same queue, so every other window's messages and timers go on.
  // Returns true when done() became true, false when it never can: nothing
  // is left to run and no timer is pending (the virtual loop; it also stops
  // at its time limit). The real loop waits for posts instead and returns
  // false only when Quit-style shutdown is asked of it.
  virtual bool RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      if (!RunPending()) return false;
    }
    return true;
  }
};

}  // namespace corvane

#endif  // PLATFORM_API_MESSAGE_LOOP_H_
