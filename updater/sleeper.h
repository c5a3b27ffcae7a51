// Sleeper: the blocking pauses of the updater's dialog thread (the 800 ms
// waits while the browser ends and while a file stays locked).
//
// The thread does nothing else while it sleeps, so no timer or message runs
// meanwhile. Programs use ThreadSleeper; tests use a fake that records the
// pauses and takes no time.
#ifndef UPDATER_SLEEPER_H_
#define UPDATER_SLEEPER_H_

#include <chrono>
#include <cstdint>
#include <thread>

namespace corvane {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // Blocks the calling thread for ms milliseconds (nothing for ms <= 0).
  virtual void SleepMs(int64_t ms) = 0;
};

// Real pauses, divided by a time scale (the setting that lets a whole run
// go faster; 1.0 is real time). Stateless; any thread.
class ThreadSleeper : public Sleeper {
 public:
  explicit ThreadSleeper(double time_scale = 1.0)
      : time_scale_(time_scale > 0 ? time_scale : 1.0) {}
  void SleepMs(int64_t ms) override {
    if (ms <= 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(
        static_cast<int64_t>(static_cast<double>(ms) * 1000.0 / time_scale_)));
  }

 private:
  double time_scale_;
};

}  // namespace corvane

#endif  // UPDATER_SLEEPER_H_
