// Clock: the one source of time for the logic. Programs use the real clock;
// tests use a virtual clock that moves only when the test advances it, so a
// 20-second wait or a one-hour limit takes no real time.
#ifndef PLATFORM_API_CLOCK_H_
#define PLATFORM_API_CLOCK_H_

#include <cstdint>

namespace corvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic scale (the tick count); never goes back.
  virtual int64_t NowMs() = 0;
  // Seconds since 1970-01-01 UTC (calendar time, e.g. for stored times).
  virtual int64_t UnixSeconds() = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_CLOCK_H_
