// RunValues: the values of one update run that the dialog thread and the
// request threads share.
//
// The reply values (addresses, bundle name, versions, digest, signature)
// are written by the version query thread before it posts its result and
// only read afterwards; the message queue orders them. lastError is written
// by request threads and by the dialog thread, so it sits behind a mutex
// (a plain shared string would be a data race). keepRunning and the
// shutdown flag are atomics read by the download threads between blocks.
//
// Owned by the program (or test) and outliving the dialog and every request
// thread. Any thread.
#ifndef UPDATER_RUN_VALUES_H_
#define UPDATER_RUN_VALUES_H_

#include <atomic>
#include <string>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "updater/version_reply.h"

namespace corvane {

// A text that several threads replace and read as a whole.
class SharedText {
 public:
  explicit SharedText(std::string initial = {}) : text_(std::move(initial)) {}
  std::string Get() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return text_;
  }
  void Set(std::string text) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable Mutex mutex_;
  std::string text_ GUARDED_BY(mutex_);
};

struct RunValues {
  // Filled by the version query (see VersionReply).
  VersionReply reply;
  std::string installed_version;  // read at dialog initialisation
  std::atomic<int> reply_size{0};

  SharedText last_error{"no"};
  // 0 once any cancel path was taken; downloads stop when they read 0.
  std::atomic<int> keep_running{1};
  // Set when the run ends (every end path, the one-hour limit included):
  // the run's transfers stop soon, whatever they are doing. The report is
  // not one of them.
  std::atomic<bool> run_ended{false};
  // Set when the program ends: every running transfer stops soon.
  std::atomic<bool> shutting_down{false};
};

}  // namespace corvane

#endif  // UPDATER_RUN_VALUES_H_
