// RealClock: the clock of programs, read from the machine's monotonic and
// calendar clocks.
//
// The tick count may run faster than real time by a time scale factor (the
// updater's "[updater] time_scale" setting): with scale 10, NowMs() moves
// ten milliseconds per real millisecond, so every period measured on it (a
// 20-second wait, a 30-second retry) takes a tenth of the real time.
// Calendar time (UnixSeconds) is never scaled: stored times stay true.
//
// Ownership: the program owns it. Threads: any thread; it is immutable.
#ifndef PLATFORM_LINUX_CLOCK_REAL_CLOCK_H_
#define PLATFORM_LINUX_CLOCK_REAL_CLOCK_H_

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/api/clock.h"

namespace corvane {

class RealClock : public Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // The monotonic source; replaceable so the scale arithmetic can be
  // checked without waiting.
  using SteadySource = std::function<TimePoint()>;

  // A scale that is not a positive finite number counts as 1.
  explicit RealClock(double time_scale = 1.0, SteadySource source = nullptr);

  // Milliseconds since the clock was made, times the scale.
  int64_t NowMs() override;
  int64_t UnixSeconds() override;

  double time_scale() const { return scale_; }
  // The real moment at which NowMs() reaches tick_ms.
  TimePoint RealTimeAt(int64_t tick_ms) const;

 private:
  TimePoint SteadyNow() const;

  double scale_;
  SteadySource source_;
  TimePoint origin_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_CLOCK_REAL_CLOCK_H_
