/*
 * Decides whether a run gets a lasting profile folder and guards that folder against a second
 * user. Acquire makes the folder owner-only and takes a non-blocking exclusive flock on a lock
 * file inside it. It then checks Chromium's own SingletonLock link for a live process on this
 * host. The lock object owns the descriptor and closes it when destroyed.
 */
#include "browser/program/browser_profile.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace corvane {
namespace {

// Chromium's own lock: a symbolic link "SingletonLock" to "<host>-<pid>".
// Another Chromium of this machine still running on the folder would take
// the new browser's pages over and end it.
std::string ChromiumHolding(const std::string& folder) {
  // readlink adds no terminator, so the string is built from the length it returns; one byte of
  // the buffer stays spare.
  char target[512];
  const ssize_t n =
      readlink((folder + "/SingletonLock").c_str(), target, sizeof(target) - 1);
  if (n <= 0) return "";
  const std::string link(target, static_cast<size_t>(n));
  // The last dash splits host from pid, so a host name that contains dashes still matches.
  const size_t dash = link.rfind('-');
  if (dash == std::string::npos) return "";
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) != 0 ||
      link.substr(0, dash) != host) {
    return "";
  }
  const std::string pid_text = link.substr(dash + 1);
  if (pid_text.empty() ||
      pid_text.find_first_not_of("0123456789") != std::string::npos) {
    return "";
  }
  const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
  // Signal 0 only probes: ESRCH means the process is gone, while other failures such as EPERM
  // still mean it exists.
  if (pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH)) return "";
  return pid_text;
}

}  // namespace

std::string LastingProfileFor(const BrowserSettings& settings,
                              const BrowserArgs& args) {
  if (args.temp_profile || !args.steps.empty()) return "";
  return settings.profile;
}

std::unique_ptr<ProfileLock> ProfileLock::Acquire(const std::string& folder,
                                                  std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = "cannot make the profile folder " + folder + ": " + ec.message();
    return nullptr;
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  const std::string path = folder + "/corvane-browser.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + strerror(errno);
    return nullptr;
  }
  // Non-blocking, so a held lock fails at once with EWOULDBLOCK instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int saved = errno;
    close(fd);
    *error =
        saved == EWOULDBLOCK
            ? "the profile " + folder + " is in use by another corvane-browser"
            : "cannot lock " + path + ": " + strerror(saved);
    return nullptr;
  }
  const std::string chromium = ChromiumHolding(folder);
  if (!chromium.empty()) {
    // Closing the descriptor drops the flock just taken before refusing.
    close(fd);
    *error = "the profile " + folder + " is in use by Chromium (process " +
             chromium + ")";
    return nullptr;
  }
  return std::unique_ptr<ProfileLock>(new ProfileLock(fd));
}

ProfileLock::~ProfileLock() { close(fd_); }

}  // namespace corvane
