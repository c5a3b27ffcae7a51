/*
 * Keeps virtual time in an atomic and the attached loops in a list under a mutex, and drives those
 * loops. Advance alternates running all pending work with jumping to the earliest deadline, up to
 * a fixed target. AdvanceToNextDeadline makes one such jump. MoveTo only ever moves time forward.
 */
#include "platform/memory/clock/virtual_clock.h"

#include <algorithm>

#include "platform/memory/clock/virtual_message_loop.h"

namespace corvane {

VirtualClock::VirtualClock(int64_t start_ms, int64_t unix_start)
    : start_ms_(start_ms), unix_start_(unix_start), now_ms_(start_ms) {}

VirtualClock::~VirtualClock() = default;

int64_t VirtualClock::NowMs() { return now_ms_.load(); }

int64_t VirtualClock::UnixSeconds() {
  // Whole seconds come from integer division. With start_ms 5000 and unix_start 1000, NowMs 7999
  // gives 1000 + 2999/1000 = 1002.
  return unix_start_ + (now_ms_.load() - start_ms_) / 1000;
}

uint64_t VirtualClock::NextSequence() { return ++sequence_; }

void VirtualClock::Attach(VirtualMessageLoop* loop) {
  MutexLock lock(loops_mutex_);
  loops_.push_back(loop);
}

void VirtualClock::Detach(VirtualMessageLoop* loop) {
  MutexLock lock(loops_mutex_);
  loops_.erase(std::remove(loops_.begin(), loops_.end(), loop), loops_.end());
}

std::vector<VirtualMessageLoop*> VirtualClock::Loops() {
  MutexLock lock(loops_mutex_);
  return loops_;
}

void VirtualClock::MoveTo(int64_t ms) {
  int64_t now = now_ms_.load();
  // A failed exchange reloads now, so the loop ends once the stored time is already at least ms.
  // Time never goes back.
  while (ms > now && !now_ms_.compare_exchange_weak(now, ms)) {
  }
}

std::optional<int64_t> VirtualClock::EarliestDeadline() {
  std::optional<int64_t> earliest;
  for (VirtualMessageLoop* loop : Loops()) {
    std::optional<int64_t> next = loop->NextDeadline();
    if (next && (!earliest || *next < *earliest)) earliest = next;
  }
  return earliest;
}

bool VirtualClock::RunAllPending(VirtualMessageLoop* skip) {
  bool ran_any = false;
  for (;;) {
    bool ran = false;
    for (VirtualMessageLoop* loop : Loops()) {
      if (loop == skip) continue;
      // A task may have destroyed a loop of the snapshot.
      {
        MutexLock lock(loops_mutex_);
        if (std::find(loops_.begin(), loops_.end(), loop) == loops_.end()) {
          continue;
        }
      }
      while (loop->RunOne()) ran = true;
    }
    // Full passes repeat until one runs nothing, because a task in one loop may post to a loop
    // visited earlier.
    if (!ran) break;
    ran_any = true;
  }
  return ran_any;
}

void VirtualClock::Advance(int64_t ms) {
  // The target is fixed here. If a nested RunUntil moves time past it, the MoveTo(target) below
  // leaves time where it is.
  const int64_t target = now_ms_.load() + std::max<int64_t>(ms, 0);
  for (;;) {
    RunAllPending(nullptr);
    std::optional<int64_t> next = EarliestDeadline();
    if (!next || *next > target) break;
    MoveTo(*next);
  }
  MoveTo(target);
  RunAllPending(nullptr);
}

bool VirtualClock::AdvanceToNextDeadline(VirtualMessageLoop* skip) {
  std::optional<int64_t> next = EarliestDeadline();
  if (!next) return false;
  MoveTo(*next);
  RunAllPending(skip);
  return true;
}

}  // namespace corvane
