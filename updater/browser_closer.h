// BrowserCloser: ends every running browser before a ZIP bundle replaces
// the add-on libraries, then tests that the sign-in add-on's library can be
// replaced; and the retry loop that asks the user when it cannot.
//
// A browser process is a process of this user whose executable's file name
// contains the configured name, compared without regard to ASCII case.
// Ending one asks it to end (SIGTERM) and ends it at once (SIGKILL) when it
// is still there after a short grace; both fit in the first 800 ms pause.
// The library counts as free when nobody holds a lock on it any more.
//
// Owned by the run; used on the dialog thread, which it blocks.
#ifndef UPDATER_BROWSER_CLOSER_H_
#define UPDATER_BROWSER_CLOSER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/api/files.h"
#include "platform/api/processes.h"
#include "updater/folders.h"
#include "updater/install_view.h"
#include "updater/sleeper.h"

namespace corvane {

// The default name of the browser program.
inline constexpr char kDefaultBrowserProcess[] = "corvane-browser";
// The library whose release shows that no browser holds the add-ons.
inline constexpr char kReleaseTestFile[] = "vey_lumeno.so";

inline constexpr int64_t kClosePauseMs = 800;
// Within the first pause: how long ended processes get before SIGKILL, and
// how long the killed ones then get to be gone.
inline constexpr int64_t kTerminateGraceMs = 300;
inline constexpr int64_t kKillGraceMs = 200;

struct CloseTimings {
  int64_t terminate_grace_ms = kTerminateGraceMs;
  int64_t kill_grace_ms = kKillGraceMs;
};

class BrowserCloser {
 public:
  // browser_process: the name text to look for (an empty text means
  // kDefaultBrowserProcess). The waits for ending processes return as soon
  // as they are gone; what they did not use of the first pause is slept.
  BrowserCloser(Processes& processes, Files& files, Sleeper& sleeper,
                Folders& folders, InstallView& view,
                std::string browser_process, CloseTimings timings = {});

  // Ends every browser process, pauses twice (status [11] "." at 46, then
  // [11] ".." at 48) and tests the release file. Sets last_event
  // "_KillExit", or "_InvalidHome02" when no installation folder is found.
  // True when FindHome() + kReleaseTestFile exists and nobody holds it.
  bool CloseBrowser(RunRecord* run);

  // True when the executable name contains the browser name (any case).
  bool IsBrowser(const std::string& executable_name) const;

 private:
  Processes& processes_;
  Files& files_;
  Sleeper& sleeper_;
  Folders& folders_;
  InstallView& view_;
  std::string browser_lower_;
  CloseTimings timings_;
};

// The answer of the modal "close the browser and try again" dialog.
enum class AskExitAnswer {
  kRetry,   // the Retry button
  kCancel,  // Cancel, the close box or Esc
};

// Asks until an extraction succeeds or the user cancels. Each pass shows
// the dialog through ask (which blocks while it is shown); Retry runs
// extract. True with last_event "_ExitAskOk_<n>" when extract succeeded at
// the n-th dialog; false with keep_running 0 and last_event
// "_ExitAskCancel_<n>" when the n-th dialog was cancelled. The browser is
// not ended again.
bool AskExitLoop(const std::function<AskExitAnswer()>& ask,
                 const std::function<bool()>& extract, RunRecord* run);

}  // namespace corvane

#endif  // UPDATER_BROWSER_CLOSER_H_
