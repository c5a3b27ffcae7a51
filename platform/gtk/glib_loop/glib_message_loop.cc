/*
 * Bridges a mutex-guarded TaskQueue into a GLib main context through one custom GSource. Its
 * Prepare and Check both ask Ready whether a task can run or, if not, how long the poll may sleep.
 * Its Dispatch runs one task through RunOne. Other threads only touch the queue and flags under
 * mutex_ and then wake the context, so the owning thread's next poll recomputes its timeout.
 * RunUntil drives the context one iteration at a time, while RunPending drains the queue without
 * GLib.
 */
#include "platform/gtk/glib_loop/glib_message_loop.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace corvane {

// GSource must come first: GLib hands the callbacks a GSource*, which is cast back to Source to
// reach the loop, and g_source_new allocates sizeof(Source) for this.
struct GlibMessageLoop::Source {
  GSource base;
  GlibMessageLoop* loop;
};

// No finalize is given because loop is a non-owning back-pointer with nothing to free.
GSourceFuncs GlibMessageLoop::kFuncs = {&GlibMessageLoop::Prepare,
                                        &GlibMessageLoop::Check,
                                        &GlibMessageLoop::Dispatch,
                                        nullptr,
                                        nullptr,
                                        nullptr};

GlibMessageLoop::GlibMessageLoop(RealClock& clock, GMainContext* context)
    : clock_(clock), context_(context ? context : g_main_context_default()) {
  // Held until the destructor's matching unref, whether the context was passed in or is the
  // default.
  g_main_context_ref(context_);
  source_ = g_source_new(&kFuncs, sizeof(Source));
  // Set before the source is attached, so no callback can see a null loop.
  reinterpret_cast<Source*>(source_)->loop = this;
  // A task may run a nested loop that must dispatch further tasks.
  g_source_set_can_recurse(source_, TRUE);
  g_source_set_name(source_, "corvane tasks");
  g_source_attach(source_, context_);
}

GlibMessageLoop::~GlibMessageLoop() {
  // Destroying first detaches the source, so no callback reaches this object afterwards; the unref
  // then drops the reference from g_source_new.
  g_source_destroy(source_);
  g_source_unref(source_);
  g_main_context_unref(context_);
}

void GlibMessageLoop::PostTask(Task task) {
  {
    MutexLock lock(mutex_);
    queue_.PushReady(std::move(task));
  }
  // Woken after the lock is released, so a poll already sleeping on an older timeout returns and
  // Prepare sees the new task.
  g_main_context_wakeup(context_);
}

MessageLoop::DelayedTaskId GlibMessageLoop::PostDelayedTask(int64_t delay_ms,
                                                            Task task) {
  // Negative delays clamp to zero: with now at 1000 and a delay of -5, the deadline is 1000.
  const int64_t deadline = clock_.NowMs() + std::max<int64_t>(delay_ms, 0);
  DelayedTaskId id;
  {
    MutexLock lock(mutex_);
    // sequence_ rises with each delayed post, so equal deadlines keep their posting order.
    id = queue_.PushDelayed(deadline, ++sequence_, std::move(task));
  }
  g_main_context_wakeup(context_);
  return id;
}

bool GlibMessageLoop::CancelDelayedTask(DelayedTaskId id) {
  MutexLock lock(mutex_);
  return queue_.Cancel(id);
}

bool GlibMessageLoop::Ready(gint* timeout_ms) {
  MutexLock lock(mutex_);
  *timeout_ms = -1;
  if (queue_.HasReady()) return true;
  const std::optional<int64_t> deadline = queue_.NextDeadline();
  if (!deadline) return false;
  if (*deadline <= clock_.NowMs()) return true;
  // Rounded up: waking early would only find nothing due and poll again.
  const auto wait =
      clock_.RealTimeAt(*deadline) - std::chrono::steady_clock::now();
  const int64_t us =
      std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
  const int64_t ms = std::max<int64_t>((us + 999) / 1000, 0);
  *timeout_ms = static_cast<gint>(
      std::min<int64_t>(ms, std::numeric_limits<gint>::max()));
  return false;
}

gboolean GlibMessageLoop::Prepare(GSource* source, gint* timeout_ms) {
  return reinterpret_cast<Source*>(source)->loop->Ready(timeout_ms);
}

// Runs after the poll and re-evaluates, because time has passed or another thread may have posted.
gboolean GlibMessageLoop::Check(GSource* source) {
  gint unused;
  return reinterpret_cast<Source*>(source)->loop->Ready(&unused);
}

gboolean GlibMessageLoop::Dispatch(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<Source*>(source)->loop->RunOne();
  // The source stays attached even when RunOne found nothing due.
  return G_SOURCE_CONTINUE;
}

bool GlibMessageLoop::RunOne() {
  std::optional<Task> task;
  {
    MutexLock lock(mutex_);
    // Taken under the lock but run outside it, so a task may post, cancel or quit without blocking
    // on mutex_. An empty Task is consumed and still counts as run.
    task = queue_.TakeNext(clock_.NowMs());
  }
  if (!task) return false;
  if (*task) (*task)();
  return true;
}

bool GlibMessageLoop::RunPending() {
  bool ran = false;
  while (RunOne()) ran = true;
  return ran;
}

bool GlibMessageLoop::RunUntil(const std::function<bool()>& done) {
  for (;;) {
    // done is checked before the quit flag, so a satisfied condition returns true even if Quit was
    // also requested.
    if (done()) return true;
    {
      MutexLock lock(mutex_);
      if (quit_) {
        quit_ = false;
        return false;
      }
    }
    // Blocks in the poll until a source is ready, Ready's timeout ends, or a post or Quit wakes
    // the context.
    g_main_context_iteration(context_, TRUE);
  }
}

void GlibMessageLoop::Quit() {
  {
    MutexLock lock(mutex_);
    quit_ = true;
  }
  g_main_context_wakeup(context_);
}

}  // namespace corvane
