/*
 * Turns a steady time source into scaled milliseconds since construction, and maps a tick back to
 * the real steady moment the loop can wait until. Calendar seconds come straight from
 * system_clock.
 */
#include "platform/linux/clock/real_clock.h"

#include <cmath>

namespace corvane {

// NaN, infinity, zero and negative scales become 1. origin_ is declared after source_, so
// SteadyNow already sees the injected source when the origin is taken.
RealClock::RealClock(double time_scale, SteadySource source)
    : scale_(std::isfinite(time_scale) && time_scale > 0 ? time_scale : 1.0),
      source_(std::move(source)),
      origin_(SteadyNow()) {}

RealClock::TimePoint RealClock::SteadyNow() const {
  return source_ ? source_() : std::chrono::steady_clock::now();
}

int64_t RealClock::NowMs() {
  const std::chrono::duration<double, std::milli> elapsed =
      SteadyNow() - origin_;
  // floor keeps ticks from running ahead of real time; for example, scale 4 with 0.3 real ms gives
  // 1.2, which becomes 1.
  return static_cast<int64_t>(std::floor(elapsed.count() * scale_));
}

int64_t RealClock::UnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Example with scale 4 and tick 30001: 30001 / 4 = 7500.25, rounded up to 7501 real ms, where
// NowMs gives 30004. At 7500 ms it would give only 30000.
RealClock::TimePoint RealClock::RealTimeAt(int64_t tick_ms) const {
  // Round up so that NowMs() has reached tick_ms when the moment comes.
  const double real_ms = std::ceil(static_cast<double>(tick_ms) / scale_);
  return origin_ +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double, std::milli>(real_ms));
}

}  // namespace corvane
