// The update dialog's message, command and timer numbers, its result codes
// and the display text numbers the run shows.
//
// Constants only; shared by the dialog, the request threads and the views.
#ifndef UPDATER_KEPLO_IDS_H_
#define UPDATER_KEPLO_IDS_H_

#include <cstdint>

#include "platform/api/window/window_messages.h"

namespace corvane {

// Messages the request threads post to the dialog.
inline constexpr MessageId UM_INFO_RESULT = WM_USER + 1;    // 0x401
inline constexpr MessageId UM_DOC_RESULT = WM_USER + 2;     // 0x402
inline constexpr MessageId UM_DATA_RESULT = WM_USER + 3;    // 0x403
inline constexpr MessageId UM_DATA_PROGRESS = WM_USER + 4;  // 0x404
inline constexpr MessageId UM_DATA_STARTED = WM_USER + 5;   // 0x405
// The report's worker: wparam 1 when the report was sent.
inline constexpr MessageId UM_REPORT_RESULT = WM_USER + 6;  // 0x406

// Commands (WM_COMMAND wparam) and control ids.
inline constexpr int32_t kCmdUpdate = 1001;    // Update button
inline constexpr int32_t kCmdNo = 1007;        // No button
inline constexpr int32_t kCmdCancel = 3;       // Cancel of the progress layout
inline constexpr int32_t kCmdStopRun = 32771;  // the run calls it itself
inline constexpr int32_t kCtrlNotesFrame = 1002;
inline constexpr int32_t kCtrlNotes = 1000;
inline constexpr int32_t kCtrlStatus = 1003;
inline constexpr int32_t kCtrlProgress = 1004;
inline constexpr int32_t kCtrlHeading = 1005;
inline constexpr int32_t kCtrlSubLabel = 1006;
inline constexpr int32_t kCtrlBitmap = 1010;

// Timers of the dialog and their periods.
inline constexpr uintptr_t TID_FINISH = 1000;
inline constexpr uintptr_t TID_INFO = 1001;
inline constexpr uintptr_t TID_FADE = 1002;
inline constexpr uintptr_t TID_ENABLE_CANCEL = 1003;
inline constexpr uintptr_t TID_REPORT_RETRY = 1004;
inline constexpr uintptr_t TID_ENABLE_NO = 1005;
inline constexpr uintptr_t TID_ANSWER_TIMEOUT = 1006;
inline constexpr uintptr_t TID_DOC_RETRY = 1007;
inline constexpr uintptr_t TID_DATA_RETRY = 1008;
inline constexpr uintptr_t TID_FORCED_START = 1009;
inline constexpr uintptr_t TID_DOTS = 1010;

inline constexpr int64_t kFinishedPeriodMs = 100;
inline constexpr int64_t kFailurePeriodMs = 2000;
inline constexpr int64_t kInfoDelayMs = 20000;
inline constexpr int64_t kFadePeriodMs = 20;
inline constexpr int64_t kEnableCancelMs = 8000;
inline constexpr int64_t kReportRetryMs = 30000;
inline constexpr int64_t kEnableNoMs = 2000;
inline constexpr int64_t kAnswerTimeoutMs = 3600000;
inline constexpr int64_t kDownloadRetryMs = 2000;
inline constexpr int64_t kForcedStartMs = 500;
inline constexpr int64_t kDotsPeriodMs = 500;

// Values of resultCode (the extraction's own are in bundle_extractor.h).
inline constexpr int kResultNothingStarted = 100;
inline constexpr int kResultQuerying = 3;
inline constexpr int kResultFetchingNotes = 4;
inline constexpr int kResultAsking = 1;
inline constexpr int kResultAnswerTimeout = 2;
inline constexpr int kResultDownloading = 5;
inline constexpr int kResultClosingBrowser = 6;
inline constexpr int kResultInstalling = 7;

// Display text numbers ([n] = TextTable[textBase + n]).
inline constexpr int kTextTitle = 1;
inline constexpr int kTextUpdate = 2;
inline constexpr int kTextCancel = 3;
inline constexpr int kTextReady = 4;
inline constexpr int kTextRetry = 5;
inline constexpr int kTextReadyForDownload = 9;
inline constexpr int kTextEndingBrowser = 11;
inline constexpr int kTextFinishedStatus = 17;
inline constexpr int kTextAskHeading = 18;
inline constexpr int kTextSubLabel = 19;
inline constexpr int kTextWaitHeading = 20;
inline constexpr int kTextRestartBrowser = 100;
inline constexpr int kTextUpdateFailed = 1001;
inline constexpr int kTextCloseBrowserAsk = 1002;
inline constexpr int kTextUpdateCancelled = 1004;

// How many times the release notes and the bundle are downloaded at most,
// and from which failure on the fallback address is used.
inline constexpr int kDownloadAttempts = 4;
inline constexpr int kFallbackFromFailure = 2;
// The fixed fallback paths on the update file host.
inline constexpr char kFallbackDocPath[] = "/data/bsk/latest/info.rtf";
inline constexpr char kFallbackBundlePath[] = "/data/bsk/latest/BriskoKyx.exe";
// Service paths.
inline constexpr char kVersionPath[] = "/client/version/get.json";
inline constexpr char kReportPath[] = "/client/update/log.json";
inline constexpr char kSiteListPath[] = "/data/site/list.json";
inline constexpr char kChannelListPath[] = "/data/site/banner/qyr_channel.list";
// The release notes' file name in the work folder.
inline constexpr char kReleaseNotesFile[] = "info.rtf";
// Report attempts in all before the program ends anyway.
inline constexpr int kReportAttempts = 6;

}  // namespace corvane

#endif  // UPDATER_KEPLO_IDS_H_
