// GlibMessageLoop: the MessageLoop of a program whose user-interface thread
// runs GLib's main loop (a GTK window's thread).
//
// The loop's tasks live in a TaskQueue like those of the other loops and
// are dispatched by a GLib source attached to a main context, one task per
// dispatch, so toolkit events, redraws and GLib timeouts interleave with
// posted tasks and window timers. Waiting happens inside GLib's poll: a
// post from another thread wakes the context, and the next delayed task's
// deadline (a tick of the RealClock, so its time scale divides every
// period) becomes the poll's timeout. No polling in between.
//
// RunUntil iterates the context, so a nested RunUntil (a modal loop) keeps
// the toolkit's windows and every timer of the thread running.
//
// Ownership: the program owns the loop; the clock and the context must
// outlive it. Threads: PostTask, PostDelayedTask, CancelDelayedTask and
// Quit from any thread; everything else on the thread that iterates the
// context (the context's owner).
#ifndef PLATFORM_GTK_GLIB_LOOP_GLIB_MESSAGE_LOOP_H_
#define PLATFORM_GTK_GLIB_LOOP_GLIB_MESSAGE_LOOP_H_

#include <glib.h>

#include <cstdint>

#include "base/mutex.h"
#include "platform/api/message_loop.h"
#include "platform/common/task_queue/task_queue.h"
#include "platform/linux/clock/real_clock.h"

namespace corvane {

class GlibMessageLoop : public MessageLoop {
 public:
  // context null: GLib's default main context (the one GTK uses).
  explicit GlibMessageLoop(RealClock& clock, GMainContext* context = nullptr);
  GlibMessageLoop(const GlibMessageLoop&) = delete;
  GlibMessageLoop& operator=(const GlibMessageLoop&) = delete;
  ~GlibMessageLoop() override;

  void PostTask(Task task) override;
  // Runs every task that is ready (or due) now, without iterating the
  // context; true when at least one ran.
  bool RunPending() override;
  Clock& clock() override { return clock_; }
  DelayedTaskId PostDelayedTask(int64_t delay_ms, Task task) override;
  bool CancelDelayedTask(DelayedTaskId id) override;
  // Iterates the context until done() is true (checked before the first
  // iteration and after each). False when Quit() was called (the request
  // is consumed).
  bool RunUntil(const std::function<bool()>& done) override;

  // Asks the innermost RunUntil to return; any thread.
  void Quit();

  GMainContext* context() const { return context_; }

 private:
  struct Source;
  static gboolean Prepare(GSource* source, gint* timeout_ms);
  static gboolean Check(GSource* source);
  static gboolean Dispatch(GSource* source, GSourceFunc, gpointer);
  static GSourceFuncs kFuncs;

  // Whether a task can run now; otherwise the poll timeout until the next
  // deadline (-1: none).
  bool Ready(gint* timeout_ms);
  bool RunOne();

  RealClock& clock_;
  GMainContext* context_;
  GSource* source_ = nullptr;
  Mutex mutex_;
  TaskQueue queue_ GUARDED_BY(mutex_);
  uint64_t sequence_ GUARDED_BY(mutex_) = 0;
  bool quit_ GUARDED_BY(mutex_) = false;
};

}  // namespace corvane

#endif  // PLATFORM_GTK_GLIB_LOOP_GLIB_MESSAGE_LOOP_H_
