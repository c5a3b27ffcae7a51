// Messages, timers, the thread's message hooks, modal loops and painting
// of MemoryWindowManager.
#include <algorithm>

#include "base/mutex.h"
#include "platform/window_model/memory_window_manager.h"

namespace corvane {

// The weak pointer lets a task that outlives the manager, or that runs after the destructor
// cleared the flag, return without touching it.
void MemoryWindowManager::Queue(std::function<void()> task) {
  std::weak_ptr<bool> alive = alive_;
  loop_.PostTask([alive, task = std::move(task)] {
    if (auto a = alive.lock(); a && *a) task();
  });
}

// Sent, timer and paint messages are stamped with the current loop time and cursor position, as
// posted messages are.
Message MemoryWindowManager::MakeMessage(Hwnd h, MessageId message,
                                         WPARAM wparam, LPARAM lparam) {
  return Message{
      h, message, wparam, lparam, loop_.clock().NowMs(), GetCursorPos()};
}

// The liveness check, the cursor read and PostTask all happen under one lock. A handle therefore
// cannot be removed from live_ between the check and the queueing. A message whose window is gone
// by delivery time is still dropped in DeliverQueued.
bool MemoryWindowManager::PostMessage(Hwnd h, MessageId message, WPARAM wparam,
                                      LPARAM lparam) {
  Message m{h, message, wparam, lparam, loop_.clock().NowMs(), {}};
  {
    MutexLock lock(shared_mutex_);
    if (!live_.count(h)) return false;
    m.pt = cursor_;
    // Queued under the lock: posts keep their order across threads.
    std::weak_ptr<bool> alive = alive_;
    loop_.PostTask([this, alive, m] {
      if (auto a = alive.lock(); a && *a) DeliverQueued(m);
    });
  }
  return true;
}

// Hooks run on a copy of the list, newest first. A hook removed by an earlier hook in the same
// pass is skipped, and kStop ends the chain. A message left as WM_NULL after the hooks is not
// dispatched.
void MemoryWindowManager::DeliverQueued(Message message) {
  // Newest hook first; a hook may unhook itself or others meanwhile.
  std::vector<std::pair<HookId, std::shared_ptr<GetMessageHook>>> snapshot =
      hooks_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    const bool installed = std::any_of(
        hooks_.begin(), hooks_.end(),
        [&](const auto& entry) { return entry.first == it->first; });
    if (!installed) continue;
    if ((*it->second)(message) == HookChain::kStop) break;
  }
  if (message.message == WM_NULL) return;
  WindowPtr w = Find(message.hwnd);
  if (!w) return;  // gone: the message is lost
  CallProc(w, message);
}

// Runs synchronously and returns the procedure's result, without hooks or the queue. An unknown
// window yields 0.
LRESULT MemoryWindowManager::SendMessage(Hwnd h, MessageId message,
                                         WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(h);
  if (!w) return 0;
  return CallProc(w, MakeMessage(h, message, wparam, lparam));
}

// WM_PAINT, whether sent or queued, clears paint_pending and counts toward PaintCount before the
// procedure runs. An empty optional from the procedure falls through to DefaultProc.
LRESULT MemoryWindowManager::CallProc(const WindowPtr& w,
                                      const Message& message) {
  if (message.message == WM_PAINT) {
    w->paint_pending = false;
    ++w->paint_count;
  }
  std::optional<LRESULT> result;
  // The record (and so the procedure) stays alive while it runs, even if
  // the procedure destroys its window.
  if (w->proc) result = w->proc(message);
  if (result) return *result;
  return DefaultProc(w, message);
}

// WM_CLOSE sends IDCANCEL to a dialog and destroys any other window. In a dialog, Escape and
// Return become IDCANCEL and IDOK commands, and those two commands end a modal dialog with their
// id as the result. WM_ERASEBKGND returns 1.
LRESULT MemoryWindowManager::DefaultProc(const WindowPtr& w,
                                         const Message& message) {
  const Hwnd h = w->hwnd;
  switch (message.message) {
    case WM_CLOSE:
      if (w->dialog) {
        SendMessage(h, WM_COMMAND, MakeCommandWparam(IDCANCEL), 0);
      } else {
        DestroyWindow(h);
      }
      return 0;
    case WM_KEYDOWN:
      if (w->dialog && message.wparam == VK_ESCAPE) {
        SendMessage(h, WM_COMMAND, MakeCommandWparam(IDCANCEL), 0);
      } else if (w->dialog && message.wparam == VK_RETURN) {
        SendMessage(h, WM_COMMAND, MakeCommandWparam(IDOK), 0);
      }
      return 0;
    case WM_COMMAND: {
      const int32_t id = LoWord(message.wparam);
      if (w->dialog && w->modal && (id == IDOK || id == IDCANCEL)) {
        EndDialog(h, id);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// An existing id is replaced: its delayed task is cancelled and a new generation makes a pending
// tick of the old timer a no-op. The period is raised to the minimum, so for example 3 ms becomes
// 10 ms.
bool MemoryWindowManager::SetTimer(Hwnd h, uintptr_t id, int64_t period_ms) {
  WindowPtr w = Find(h);
  if (!w || w->destroying) return false;
  Timer& timer = w->timers[id];
  if (timer.task) loop_.CancelDelayedTask(timer.task);
  timer.period_ms = std::max(period_ms, kMinimumTimerPeriodMs);
  timer.generation = next_timer_generation_++;
  ScheduleTimer(h, id, timer);
  return true;
}

void MemoryWindowManager::ScheduleTimer(Hwnd h, uintptr_t id, Timer& timer) {
  std::weak_ptr<bool> alive = alive_;
  const uint64_t generation = timer.generation;
  timer.task =
      loop_.PostDelayedTask(timer.period_ms, [this, alive, h, id, generation] {
        if (auto a = alive.lock(); a && *a) OnTimer(h, id, generation);
      });
}

void MemoryWindowManager::OnTimer(Hwnd h, uintptr_t id, uint64_t generation) {
  WindowPtr w = Find(h);
  if (!w) return;
  auto it = w->timers.find(id);
  // Generation mismatch: the timer was replaced after this tick was scheduled.
  if (it == w->timers.end() || it->second.generation != generation) return;
  // The next tick is due one period after this one, whatever the handler
  // does; KillTimer or SetTimer in the handler cancel or replace it.
  ScheduleTimer(h, id, it->second);
  // WM_TIMER goes through DeliverQueued, so hooks see it as they see posted messages.
  DeliverQueued(MakeMessage(h, WM_TIMER, id, 0));
}

bool MemoryWindowManager::KillTimer(Hwnd h, uintptr_t id) {
  WindowPtr w = Find(h);
  if (!w) return false;
  auto it = w->timers.find(id);
  if (it == w->timers.end()) return false;
  loop_.CancelDelayedTask(it->second.task);
  w->timers.erase(it);
  return true;
}

std::map<uintptr_t, int64_t> MemoryWindowManager::Timers(Hwnd h) {
  std::map<uintptr_t, int64_t> out;
  if (WindowPtr w = Find(h)) {
    for (const auto& [id, timer] : w->timers) out[id] = timer.period_ms;
  }
  return out;
}

// Ids start at 1 and increase, so 0 only ever means an empty hook was refused.
HookId MemoryWindowManager::SetGetMessageHook(GetMessageHook hook) {
  if (!hook) return 0;
  const HookId id = next_hook_++;
  hooks_.emplace_back(id, std::make_shared<GetMessageHook>(std::move(hook)));
  return id;
}

bool MemoryWindowManager::UnhookGetMessageHook(HookId id) {
  auto it = std::find_if(hooks_.begin(), hooks_.end(),
                         [&](const auto& entry) { return entry.first == id; });
  if (it == hooks_.end()) return false;
  hooks_.erase(it);
  return true;
}

bool MemoryWindowManager::RunModalLoop(const std::function<bool()>& done) {
  return loop_.RunUntil(done);
}

// Returns -1 for an unknown window or one already inside DoModal, and also for a dialog destroyed
// without EndDialog. The sequence is: disable the owner if it was enabled, show the dialog, pump
// until the dialog ends or is destroyed, re-enable the owner, destroy the dialog, then reactivate
// the owner.
intptr_t MemoryWindowManager::DoModal(Hwnd dialog) {
  WindowPtr w = Find(dialog);
  if (!w || w->modal) return -1;
  w->modal = true;
  w->end_result.reset();
  const Hwnd owner = w->owner;
  const bool disable_owner = IsWindowEnabled(owner);
  if (disable_owner) EnableWindow(owner, false);
  if (!w->end_result) ShowWindow(dialog, ShowCommand::kShow);
  // The lambda holds the record by shared pointer, so it can still read destroyed after the window
  // has been erased from the map.
  RunModalLoop([w] { return w->destroyed || w->end_result.has_value(); });
  const intptr_t result = w->end_result.value_or(-1);
  w->modal = false;
  if (disable_owner && IsWindow(owner)) EnableWindow(owner, true);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  // Reactivation comes after the dialog is destroyed. It covers the case where DeactivateFor could
  // not hand activation to the owner while the owner was still disabled.
  if (disable_owner && IsWindow(owner) && IsWindowVisible(owner)) {
    SetActiveWindow(owner);
  }
  return result;
}

// Only a window inside DoModal can be ended. It is hidden at once, and DoModal destroys it after
// the loop returns.
bool MemoryWindowManager::EndDialog(Hwnd dialog, intptr_t result) {
  WindowPtr w = Find(dialog);
  if (!w || !w->modal) return false;
  w->end_result = result;
  ShowWindow(dialog, ShowCommand::kHide);
  return true;
}

// Invalidations merge: the pending flags accumulate, and only one DeliverPaint task is queued
// until that task runs. Example: three invalidations, one of them with erase, give one
// WM_ERASEBKGND and one WM_PAINT.
bool MemoryWindowManager::InvalidateWindow(Hwnd h, bool erase) {
  WindowPtr w = Find(h);
  if (!w) return false;
  w->paint_pending = true;
  w->erase_pending = w->erase_pending || erase;
  if (!w->paint_queued) {
    w->paint_queued = true;
    Queue([this, h] { DeliverPaint(h); });
  }
  return true;
}

void MemoryWindowManager::DeliverPaint(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return;
  w->paint_queued = false;
  // An UpdateWindow in the meantime cleared paint_pending through CallProc, so this task then
  // sends nothing.
  if (!w->paint_pending) return;
  if (w->erase_pending) {
    w->erase_pending = false;
    SendMessage(h, WM_ERASEBKGND, 0, 0);
  }
  DeliverQueued(MakeMessage(h, WM_PAINT, 0, 0));
}

// Succeeds without painting when nothing is pending. Otherwise it paints synchronously, and the
// task DeliverPaint already queued later finds nothing to do.
bool MemoryWindowManager::UpdateWindow(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return false;
  if (!w->paint_pending) return true;
  if (w->erase_pending) {
    w->erase_pending = false;
    SendMessage(h, WM_ERASEBKGND, 0, 0);
  }
  SendMessage(h, WM_PAINT, 0, 0);
  return true;
}

int MemoryWindowManager::PaintCount(Hwnd h) {
  WindowPtr w = Find(h);
  return w ? w->paint_count : 0;
}

// The capture window takes precedence over target, and the point is converted to the receiver's
// client coordinates. Returns false when that window does not exist. The cursor moves even then.
bool MemoryWindowManager::PostMouse(Hwnd target, MessageId message,
                                    Point screen, WPARAM keys) {
  SetCursorPos(screen);
  const Hwnd to = capture_ ? capture_ : target;
  std::optional<Point> client = ScreenToClient(to, screen);
  if (!client) return false;
  return PostMessage(to, message, keys, MakeLparam(client->x, client->y));
}

bool MemoryWindowManager::PostWheel(Hwnd target, int32_t delta, Point screen) {
  SetCursorPos(screen);
  const Hwnd to = capture_ ? capture_ : target;
  // The mask keeps only the low 32 bits of the value packed with delta. Unlike PostMouse, lparam
  // keeps the screen point, and the only check on the receiver is PostMessage's liveness test.
  const WPARAM wparam = static_cast<WPARAM>(MakeLparam(0, delta)) & 0xFFFFFFFFu;
  return PostMessage(to, WM_MOUSEWHEEL, wparam, MakeLparam(screen.x, screen.y));
}

}  // namespace corvane
