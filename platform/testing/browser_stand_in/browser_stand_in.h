// BrowserStandIn: a child process of the calling test that plays the
// browser: it takes a shared flock on a library file (as the browser host
// does for every add-on it loads) and then runs a private copy of
// /bin/sleep under a name the test chose, so that no other process on the
// machine carries that executable name.
//
// Owned by one test on one thread. The destructor kills the child if it is
// still there and reaps it.
#ifndef PLATFORM_TESTING_BROWSER_STAND_IN_BROWSER_STAND_IN_H_
#define PLATFORM_TESTING_BROWSER_STAND_IN_BROWSER_STAND_IN_H_

#include <sys/types.h>

#include <memory>
#include <string>

namespace corvane {

class BrowserStandIn {
 public:
  struct Options {
    std::string folder;          // where the program copy is made
    std::string name;            // the executable's file name
    std::string locked_library;  // flock(LOCK_SH) on this file; empty: none
    bool ignores_terminate = false;
  };

  // Starts the child and returns once it runs the copy (exec done, lock
  // held). Null with *error on failure.
  static std::unique_ptr<BrowserStandIn> Start(const Options& options,
                                               std::string* error);
  ~BrowserStandIn();

  pid_t pid() const { return pid_; }
  // Waits for the child to end and returns the signal that ended it (0 when
  // it exited by itself, -1 when it was reaped before).
  int Reap();

 private:
  explicit BrowserStandIn(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace corvane

#endif  // PLATFORM_TESTING_BROWSER_STAND_IN_BROWSER_STAND_IN_H_
