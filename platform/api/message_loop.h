// MessageLoop: the queue of one thread (a browser tab's thread, the
// updater's dialog thread). Work from anywhere reaches the thread by posting
// a task; the thread runs its tasks in the order they were posted, when it
// pumps. Window messages, timers and page events all travel through it.
//
// Thread contract: PostTask may be called from any thread. Every other
// member is called only on the loop's own thread.
#ifndef PLATFORM_API_MESSAGE_LOOP_H_
#define PLATFORM_API_MESSAGE_LOOP_H_

#include <functional>

#include "platform/api/clock.h"

namespace corvane {

class MessageLoop {
 public:
  using Task = std::function<void()>;
  virtual ~MessageLoop() = default;

  // Queues task to run on the loop's thread after the tasks already queued.
  virtual void PostTask(Task task) = 0;
  // Runs every task that is ready now (including tasks those tasks post),
  // then returns; true when at least one ran. This is what "pump the
  // messages" means for page events.
  virtual bool RunPending() = 0;
  // The clock of this loop's timers.
  virtual Clock& clock() = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_MESSAGE_LOOP_H_
