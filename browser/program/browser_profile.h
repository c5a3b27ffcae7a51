// The browsing profile of corvane-browser: which folder a run uses and the
// lock that keeps a second corvane-browser off a profile in use.
//
// A person's run uses the lasting folder of [browser] profile (default
// <data folder>/browser-profile), so cookies, logins and history survive
// restarts. Automation runs (any step given) and --temp-profile use a
// throwaway folder that ChromiumBrowser makes and removes.
//
// A second corvane-browser on a lasting profile in use does not start: it
// says so in one line and exits 1 (it does not hand its addresses over; the
// running one is driven by its own pipe, which no other program reaches).
//
// Pure functions and a lock object; any thread.
#ifndef BROWSER_PROGRAM_BROWSER_PROFILE_H_
#define BROWSER_PROGRAM_BROWSER_PROFILE_H_

#include <memory>
#include <string>

#include "browser/program/browser_args.h"
#include "browser/program/browser_settings.h"

namespace corvane {

// The lasting profile folder for `settings`, or "" when the run takes a
// throwaway one.
std::string LastingProfileFor(const BrowserSettings& settings,
                              const BrowserArgs& args);

// Held while a corvane-browser runs on a lasting profile: an exclusive
// flock on <folder>/corvane-browser.lock (close-on-exec, so Chromium does
// not inherit it; the kernel lets go when the process ends, however it
// ends).
class ProfileLock {
 public:
  // Makes the folder (owner-only) when missing and locks it. nullptr with
  // a one-line *error when the folder cannot be made, another
  // corvane-browser holds it, or a Chromium of this machine runs on it.
  static std::unique_ptr<ProfileLock> Acquire(const std::string& folder,
                                              std::string* error);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

 private:
  explicit ProfileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace corvane

#endif  // BROWSER_PROGRAM_BROWSER_PROFILE_H_
