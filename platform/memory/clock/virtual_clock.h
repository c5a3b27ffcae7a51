// VirtualClock: time for tests and tools that moves only when told to.
//
// A test creates one VirtualClock and one VirtualMessageLoop per simulated
// thread on it. Advance(ms) moves time forward and runs, in deadline order,
// every delayed task (window timers included) of every attached loop that
// falls due on the way, each with NowMs() equal to its deadline, and the
// ready tasks between them. So a 20-second wait or a one-hour limit takes
// microseconds and always happens in the same order.
//
// Ownership: the test owns the clock; loops attach themselves for their
// lifetime and must be destroyed before the clock.
// Threads: NowMs()/UnixSeconds() may be read from any thread; Advance and
// AdvanceToNextDeadline run on the test's thread (the thread of the loops).
#ifndef PLATFORM_MEMORY_CLOCK_VIRTUAL_CLOCK_H_
#define PLATFORM_MEMORY_CLOCK_VIRTUAL_CLOCK_H_

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/mutex.h"
#include "platform/api/clock.h"

namespace corvane {

class VirtualMessageLoop;

class VirtualClock : public Clock {
 public:
  // Calendar time at tick 0: 2024-01-01 00:00:00 UTC.
  static constexpr int64_t kDefaultUnixStart = 1704067200;

  explicit VirtualClock(int64_t start_ms = 0,
                        int64_t unix_start = kDefaultUnixStart);
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
  ~VirtualClock() override;

  int64_t NowMs() override;
  // unix_start plus the whole seconds elapsed since start_ms.
  int64_t UnixSeconds() override;

  // Moves time forward by ms (negative counts as 0), running what falls due
  // on the way as described above. Afterwards NowMs() is at least the old
  // time plus ms (more only when a nested modal loop moved it further), and
  // every ready task of every attached loop has run.
  void Advance(int64_t ms);

  // Moves time to the earliest deadline pending in any attached loop and
  // runs the work due then in every attached loop except `skip` (which runs
  // its own). False, and time unchanged, when no delayed task is pending.
  bool AdvanceToNextDeadline(VirtualMessageLoop* skip = nullptr);

  // Earliest deadline pending in any attached loop.
  std::optional<int64_t> EarliestDeadline();

  // Ordering stamp for delayed tasks across loops (posting order).
  uint64_t NextSequence();

 private:
  friend class VirtualMessageLoop;
  void Attach(VirtualMessageLoop* loop);
  void Detach(VirtualMessageLoop* loop);
  std::vector<VirtualMessageLoop*> Loops();
  // Runs ready and due work of every attached loop but skip until none is
  // left; true when anything ran.
  bool RunAllPending(VirtualMessageLoop* skip);
  // Sets the time to ms when that is later than now.
  void MoveTo(int64_t ms);

  const int64_t start_ms_;
  const int64_t unix_start_;
  std::atomic<int64_t> now_ms_;
  std::atomic<uint64_t> sequence_{0};
  Mutex loops_mutex_;
  std::vector<VirtualMessageLoop*> loops_ GUARDED_BY(loops_mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_CLOCK_VIRTUAL_CLOCK_H_
