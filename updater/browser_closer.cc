/*
 * Ends every process whose executable name contains the configured browser name, waits out a fixed
 * 800 ms pause twice while showing status steps, then probes whether the release test library in
 * the installation folder can be written. The ending waits are charged against the first pause,
 * and AskExitLoop repeats a retry dialog until extraction succeeds or the user cancels.
 */
#include "updater/browser_closer.h"

#include <algorithm>
#include <vector>

#include "core/text/text_case.h"

namespace corvane {

BrowserCloser::BrowserCloser(Processes& processes, Files& files,
                             Sleeper& sleeper, Folders& folders,
                             InstallView& view, std::string browser_process,
                             CloseTimings timings)
    : processes_(processes),
      files_(files),
      sleeper_(sleeper),
      folders_(folders),
      view_(view),
      browser_lower_(AsciiLower(browser_process.empty()
                                    ? std::string(kDefaultBrowserProcess)
                                    : browser_process)),
      timings_(timings) {}

bool BrowserCloser::IsBrowser(const std::string& executable_name) const {
  // A substring match: "my-Corvane-Browser-bin" matches "corvane-browser".
  return AsciiLower(executable_name).find(browser_lower_) != std::string::npos;
}

bool BrowserCloser::CloseBrowser(RunRecord* run) {
  std::vector<ProcessInfo> ended;
  std::vector<ProcessInfo> all;
  // If listing fails, nothing is ended, but the pauses and the probe still run.
  if (processes_.List(&all)) {
    for (const ProcessInfo& process : all) {
      // A process whose Terminate fails is not waited for; any lock it holds keeps the probe from
      // reporting the file free.
      if (IsBrowser(process.executable_name) && processes_.Terminate(process)) {
        ended.push_back(process);
      }
    }
  }
  run->last_event = "_KillExit";

  // The first pause, with the grace and the hard end inside it.
  int64_t first_pause = kClosePauseMs;
  if (!ended.empty()) {
    std::vector<ProcessInfo> stubborn =
        processes_.WaitForExit(ended, timings_.terminate_grace_ms);
    for (const ProcessInfo& process : stubborn) processes_.Kill(process);
    if (!stubborn.empty()) {
      processes_.WaitForExit(stubborn, timings_.kill_grace_ms);
    }
    // Both graces are subtracted whether or not a kill was needed: 800 - 300 - 200 = 300 ms;
    // larger timings clamp the pause to 0.
    first_pause = std::max<int64_t>(
        0, first_pause - timings_.terminate_grace_ms - timings_.kill_grace_ms);
  }
  sleeper_.SleepMs(first_pause);
  view_.SetStatus(view_.Text(kTextClosingBrowser) + u".", 46);
  sleeper_.SleepMs(kClosePauseMs);
  view_.SetStatus(view_.Text(kTextClosingBrowser) + u"..", 48);

  std::string home = folders_.FindHome();
  // Overwrites "_KillExit", so a missing home is what gets reported.
  if (home.empty()) {
    run->last_event = "_InvalidHome02";
    return false;
  }
  return files_.ProbeWrite(home + kReleaseTestFile) == WriteProbe::kFree;
}

bool AskExitLoop(const std::function<AskExitAnswer()>& ask,
                 const std::function<bool()>& extract, RunRecord* run) {
  // Counts the dialogs shown; a Retry whose extraction fails shows the dialog again.
  for (int attempt = 1;; ++attempt) {
    switch (ask()) {
      case AskExitAnswer::kRetry:
        if (extract()) {
          run->last_event = "_ExitAskOk_" + std::to_string(attempt);
          return true;
        }
        break;
      case AskExitAnswer::kCancel:
        run->keep_running = 0;
        run->last_event = "_ExitAskCancel_" + std::to_string(attempt);
        return false;
    }
  }
}

}  // namespace corvane
