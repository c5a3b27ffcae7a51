/*
 * Runs one update as a sequence of steps driven by timers and by results that workers post back
 * through OnMessage. The run goes from the version query (TID_INFO) to the release notes and the
 * question (or the forced path), then to the bundle download and the installation. Requests run on
 * workers with a RequestEnv and post UM_* messages; record_ and values_ collect the outcome. Every
 * ending goes through EndRun, which sets ending_, stops transfers, hides the window and starts the
 * report. The window is destroyed only once the report is sent or its attempts are used up. Late
 * timers and results check ending_ or destroyed_ and do nothing.
 */
#include "updater/keplo_dialog.h"

#include <algorithm>
#include <utility>

#include "core/identity/updater_identity.h"
#include "core/text/text_convert.h"
#include "updater/keplo_ids.h"
#include "updater/keplo_rules.h"
#include "updater/update_requests.h"

namespace corvane {
namespace {

// Refuses text past kMaxReleaseNotes, so oversized notes fail to load instead of being read whole.
class StringSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    if (text.size() + bytes.size() > kMaxReleaseNotes) return false;
    text.append(bytes);
    return true;
  }
  std::string text;
};

// Opacity added per fade tick; starting from 0, the window reaches 255 after 17 ticks.
constexpr uint8_t kFadeStep = 15;

}  // namespace

CKeploDlg::CKeploDlg(KeploDeps deps)
    : deps_(std::move(deps)), values_(deps_.values) {}

CKeploDlg::~CKeploDlg() {
  // Destroys the window only if it is still there, and does not run on_destroyed_, unlike Destroy.
  if (!destroyed_ && hwnd_) {
    destroyed_ = true;
    windows().DestroyWindow(hwnd_);
  }
}

bool CKeploDlg::Create() {
  WindowParams params;
  params.class_name = u"CKeploDlg";
  params.title = u"Update Manager";
  params.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  params.ex_style = WS_EX_APPWINDOW;
  params.rect = Rect::FromOriginSize({0, 0}, kKeploDialogSize);
  params.dialog = true;
  // The procedure captures this, so the window must not outlive the dialog; the destructor
  // destroys it.
  params.proc = [this](const Message& m) { return OnMessage(m); };
  hwnd_ = windows().CreateWindow(std::move(params));
  if (!hwnd_) return false;
  deps_.view.OnDialogCreated(hwnd_);
  OnInitDialog();
  return true;
}

std::optional<LRESULT> CKeploDlg::OnMessage(const Message& m) {
  switch (m.message) {
    case WM_WINDOWPOSCHANGING:
      // Until ShowDialog, any position change has its show flag stripped, so nothing else can make
      // the window visible early.
      if (!shown_ && m.lparam != 0) {
        reinterpret_cast<WindowPos*>(m.lparam)->flags &= ~SWP_SHOWWINDOW;
      }
      return 0;
    case WM_TIMER:
      OnTimer(m.wparam);
      return 0;
    case WM_COMMAND:
      OnCommand(static_cast<int32_t>(LoWord(m.wparam)));
      return 0;
    case UM_INFO_RESULT:
      OnInfoResult(m.wparam);
      return 0;
    case UM_DOC_RESULT:
      OnDocResult(m.wparam, m.lparam);
      return 0;
    case UM_DATA_RESULT:
      OnDataResult(m.wparam);
      return 0;
    case UM_DATA_PROGRESS:
      OnDataProgress(m.wparam, m.lparam);
      return 0;
    case UM_DATA_STARTED:
      // The first bytes of the bundle stop the dots animation.
      KillTimer(TID_DOTS);
      return 0;
    case UM_REPORT_RESULT:
      OnReportResult(m.wparam != 0);
      return 0;
    // Marks the window gone, so later report results and retries do nothing.
    case WM_DESTROY:
      destroyed_ = true;
      return 0;
    default:
      return std::nullopt;
  }
}

void CKeploDlg::OnInitDialog() {
  KeploView& view = deps_.view;
  view.SetHeading(Text(kTextReady));
  view.SetSubLabel(Text(kTextSubLabel));
  // Fully transparent until ShowDialog.
  windows().SetExStyle(hwnd_, windows().GetExStyle(hwnd_) | WS_EX_LAYERED);
  windows().SetLayeredAttributes(hwnd_, 0, alpha_, LWA_ALPHA);
  view.SetOpacity(alpha_);
  view.SetProgress(0);
  view.SetTitle(Text(kTextTitle));
  windows().SetWindowText(hwnd_, Text(kTextTitle));
  view.SetButtonText(kCmdUpdate, Text(kTextUpdate));
  view.SetButtonText(kCmdNo, Text(kTextCancel));
  // No is disabled until TID_ENABLE_NO fires. The answer timeout runs from creation on, so a
  // question left unanswered ends the run.
  view.EnableControl(kCmdNo, false);
  SetTimer(TID_ENABLE_NO, kEnableNoMs);
  SetTimer(TID_ANSWER_TIMEOUT, kAnswerTimeoutMs);
  view.EnableControl(kCmdUpdate, false);
  // Read once, here; DecideVersionResult compares the server's reply against this value.
  values_.installed_version = ToUtf8(ReadUpdaterInstalledVersion(deps_.store));
}

// --- Timers and commands ---

void CKeploDlg::OnTimer(uintptr_t id) {
  switch (id) {
    case TID_FINISH:
      KillTimer(id);
      OnFinishTimer();
      return;
    case TID_INFO:
      KillTimer(id);
      // result_code records the furthest stage reached, and the report carries it.
      record_.result_code = kResultQuerying;
      StartInfoRequest();
      return;
    case TID_FADE:
      OnFade();
      return;
    case TID_ENABLE_CANCEL:
      KillTimer(id);
      deps_.view.EnableControl(kCmdCancel, true);
      return;
    case TID_REPORT_RETRY:
      KillTimer(id);
      StartReport();
      return;
    case TID_ENABLE_NO:
      KillTimer(id);
      deps_.view.EnableControl(kCmdNo, true);
      return;
    case TID_ANSWER_TIMEOUT:
      KillTimer(id);
      // A timeout that comes after the run began ending is ignored.
      if (ending_) return;
      record_.result_code = kResultAnswerTimeout;
      NoOrCancel();
      return;
    case TID_DOC_RETRY:
      KillTimer(id);
      if (!ending_) StartDocRequest();
      return;
    case TID_DATA_RETRY:
      KillTimer(id);
      if (!ending_) StartDataRequest();
      return;
    case TID_FORCED_START:
      KillTimer(id);
      if (!ending_) UpdateChosen();
      return;
    case TID_DOTS:
      OnDots();
      return;
    default:
      return;
  }
}

void CKeploDlg::OnCommand(int32_t id) {
  if (ending_) return;  // the run is already ending
  switch (id) {
    case kCmdUpdate:
      // Only while the question is shown and the button can be pressed.
      if (shown_ && !progress_layout_) UpdateChosen();
      return;
    case kCmdNo:
    case kCmdCancel:
      NoOrCancel();
      return;
    case IDCANCEL:
      OnCancel();
      return;
    case kCmdStopRun:
      StopRun();
      return;
    default:
      return;
  }
}

// --- Worker results ---

void CKeploDlg::OnInfoResult(WPARAM ok) {
  if (ending_) return;
  // A failed query ends the run without setting an error text here.
  if (ok == 0) return StopRun();
  VersionOutcome outcome =
      DecideVersionResult(values_.installed_version, values_.reply);
  switch (outcome.decision) {
    case VersionDecision::kStop:
      values_.last_error.Set(outcome.last_error);
      StopRun();
      return;
    // Forced: no question is asked. The window shows in the corner in progress layout, and the
    // download starts by itself after kForcedStartMs.
    case VersionDecision::kForced:
      EnterProgressLayout();
      PlaceBottomRight();
      ShowDialog();
      SetTimer(TID_FORCED_START, kForcedStartMs);
      return;
    case VersionDecision::kFetchNotes:
      record_.result_code = kResultFetchingNotes;
      StartDocRequest();
      return;
  }
}

void CKeploDlg::OnDocResult(WPARAM ok, LPARAM bytes) {
  if (ending_) return;
  if (ok != 0) {
    const std::string path = deps_.folders.WorkFolder() + kReleaseNotesFile;
    // An empty download ends the run directly, before any attempt to read it.
    if (bytes == 0) {
      values_.last_error.Set("cannot_read_doc_file_read_size_zero");
      return EndRun();
    }
    if (LoadReleaseNotes(path)) {
      record_.result_code = kResultAsking;
      ShowDialog();
      return;
    }
    // Tells an existing but unreadable file apart from a missing one.
    values_.last_error.Set(deps_.files.Exists(path)
                               ? "cannot_read_doc_file"
                               : "cannot_read_doc_file_InvalidFile");
    return StopRun();
  }
  // The failure count decides the next step. A fallback step points info_url at the update host, a
  // retry waits kDownloadRetryMs, and no retry ends the run.
  ++doc_tries_;
  RetryStep step = DecideRetry(doc_tries_, "_DTry_");
  if (step.use_fallback) {
    values_.reply.info_url = deps_.update_host + kFallbackDocPath;
  }
  if (!step.retry) return EndRun();
  record_.last_event = step.last_event;
  SetTimer(TID_DOC_RETRY, kDownloadRetryMs);
}

void CKeploDlg::OnDataResult(WPARAM ok) {
  // Stops the dots before the ending check, so they also stop on a late result.
  KillTimer(TID_DOTS);
  if (ending_) return;
  if (ok == 0) {
    ++data_tries_;
    RetryStep step = DecideRetry(data_tries_, "_BTry_");
    if (step.use_fallback) {
      values_.reply.download_url = deps_.update_host + kFallbackBundlePath;
    }
    // Out of attempts: the failure text is shown and TID_FINISH ends the run after
    // kFailurePeriodMs.
    if (!step.retry) return ShowFailure(kTextUpdateFailed, kFailurePeriodMs);
    record_.last_event = step.last_event;
    SetTimer(TID_DATA_RETRY, kDownloadRetryMs);
    return;
  }
  // During installation both No and Cancel are disabled; only Cancel comes back, by
  // TID_ENABLE_CANCEL.
  deps_.view.EnableControl(kCmdNo, false);
  deps_.view.EnableControl(kCmdCancel, false);
  SetTimer(TID_ENABLE_CANCEL, kEnableCancelMs);
  SetStatusText(Text(kTextEndingBrowser));

  const KeploView::AskExitTexts texts{Text(kTextTitle),
                                      Text(kTextCloseBrowserAsk),
                                      Text(kTextRetry), Text(kTextCancel)};
  // texts is captured by reference, so ask may only be called while this function is still
  // running.
  auto ask = [this, &texts] {
    AskExitAnswer answer =
        deps_.view.AskExit(texts, [this] { return destroyed_ || ending_; });
    // Nothing is installed once the run has ended during the dialog.
    return destroyed_ || ending_ ? AskExitAnswer::kCancel : answer;
  };
  InstallOutcome outcome = deps_.installer.Install(values_, &record_, ask);
  // The retry dialog runs a nested loop: the run may have ended meanwhile.
  if (destroyed_ || ending_) return;
  if (outcome.finished) return ShowFinished();
  ShowFailure(outcome.failure_text, kFailurePeriodMs);
}

void CKeploDlg::OnDataProgress(WPARAM received, LPARAM expected) {
  // A negative position leaves the progress bar as it is.
  int64_t position = ProgressPosition(static_cast<uint64_t>(received),
                                      static_cast<uint64_t>(expected));
  if (position < 0) return;
  deps_.status.SetProgress(position);
}

// --- Transitions ---

void CKeploDlg::ShowDialog() {
  shown_ = true;
  deps_.view.EnableControl(kCmdUpdate, true);
  // Without layered-window support, the dialog becomes fully opaque at once instead of fading in.
  if (windows().SupportsLayeredWindows()) {
    SetTimer(TID_FADE, kFadePeriodMs);
  } else {
    alpha_ = 255;
    deps_.view.SetOpacity(alpha_);
  }
  deps_.view.SetHeading(
      Text(values_.reply.forced_update ? kTextWaitHeading : kTextAskHeading));
  windows().SetWindowPos(hwnd_, ZOrder::kTopmost, {},
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  windows().SetForegroundWindow(hwnd_);
  deps_.view.SetVisible(windows().IsWindowVisible(hwnd_));
}

void CKeploDlg::EnterProgressLayout() {
  progress_layout_ = true;
  deps_.view.EnterProgressLayout();
  deps_.view.SetHeading(Text(kTextWaitHeading));
  if (auto rect = windows().GetWindowRect(hwnd_)) {
    Rect shorter = *rect;
    // Keeps the top edge and cuts the height to kProgressLayoutHeight.
    shorter.bottom = shorter.top + kProgressLayoutHeight;
    windows().SetWindowPos(hwnd_, ZOrder::kNoChange, shorter,
                           SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CKeploDlg::PlaceBottomRight() {
  Rect area = deps_.desktop.display().DesktopWorkArea();
  // A zero-width work area falls back to 640×480. For example, with area right 1920, bottom 1040
  // and window size w by h, the window is placed at (1920 - kCornerMargin - w, 1040 -
  // kCornerMargin - h).
  if (area.right == area.left) area = {0, 0, 640, 480};
  auto rect = windows().GetWindowRect(hwnd_);
  if (!rect) return;
  const Size size = rect->size();
  Rect placed =
      Rect::FromOriginSize({area.right - kCornerMargin - size.width,
                            area.bottom - kCornerMargin - size.height},
                           size);
  windows().SetWindowPos(hwnd_, ZOrder::kTopmost, placed, SWP_NOSIZE);
}

void CKeploDlg::UpdateChosen() {
  record_.result_code = kResultDownloading;
  // The forced path has already entered the layout.
  if (!progress_layout_) EnterProgressLayout();
  SetStatusText(Text(kTextReadyForDownload));
  // Restarting the counter restarts the dots suffix from the beginning.
  dots_counter_ = 0;
  SetTimer(TID_DOTS, kDotsPeriodMs);
  StartDataRequest();
}

void CKeploDlg::OnDots() {
  ++dots_counter_;
  SetStatusText(Text(kTextReadyForDownload) +
                ToWide(DotsSuffix(dots_counter_)));
}

void CKeploDlg::NoOrCancel() {
  // The error text depends on whether the question was visible; the answer timeout also ends up
  // here.
  values_.last_error.Set(shown_ ? "Update_canceled_by_User"
                                : "hide_window_but_user_click_cancel");
  values_.keep_running = 0;
  EndRun();
}

void CKeploDlg::OnCancel() {
  // When the dialog is shown, last_error keeps whatever it held before.
  if (!shown_) values_.last_error.Set("user_click_cancel_btn");
  values_.keep_running = 0;
  EndRun();
}

void CKeploDlg::StopRun() { EndRun(); }

void CKeploDlg::ShowFinished() {
  SetStatus(Text(kTextFinishedStatus), 100);
  deps_.view.SetHeading(Text(kTextRestartBrowser));
  SetTimer(TID_FINISH, kFinishedPeriodMs);
}

void CKeploDlg::ShowFailure(int text, int64_t period_ms) {
  deps_.view.ShowOutcome(Text(text));
  SetTimer(TID_FINISH, period_ms);
}

void CKeploDlg::OnFinishTimer() {
  if (ending_) return;
  EndRun();
}

void CKeploDlg::EndRun() {
  // Set first, so timers and worker results that arrive afterwards are ignored.
  ending_ = true;
  // Whatever a transfer of the run is doing, it stops now.
  values_.run_ended = true;
  KillTimer(TID_DOTS);
  KillTimer(TID_FADE);
  HideDialog();
  StartReport();
}

void CKeploDlg::StartReport() {
  if (destroyed_) return;
  std::string url =
      deps_.reporter.PrepareReport(values_, &record_, &report_tries_);
  // The worker captures pointers, the url and the window handle, never this. The second lambda
  // posts a failed result when the work cannot run, so a retry or destroy still follows.
  ResultReporter* reporter = &deps_.reporter;
  RunValues* values = &deps_.values;
  WindowManager* windows = &this->windows();
  const Hwnd window = hwnd_;
  const int64_t deadline = deps_.deadlines.report_ms;
  deps_.workers.Start(
      [=] {
        bool sent = reporter->Send(url, *values, deadline);
        windows->PostMessage(window, UM_REPORT_RESULT, sent ? 1 : 0, 0);
      },
      [=] { windows->PostMessage(window, UM_REPORT_RESULT, 0, 0); });
}

void CKeploDlg::OnReportResult(bool sent) {
  if (destroyed_) return;
  // report_tries_ is updated through PrepareReport. Once it is at least kReportAttempts, or the
  // report was sent, the window is destroyed; otherwise the report is retried after
  // kReportRetryMs.
  if (sent || report_tries_ > kReportAttempts - 1) return Destroy();
  SetTimer(TID_REPORT_RETRY, kReportRetryMs);
}

void CKeploDlg::HideDialog() {
  windows().ShowWindow(hwnd_, ShowCommand::kHide);
  deps_.view.SetVisible(false);
}

void CKeploDlg::Destroy() {
  // Repeated calls do nothing, so on_destroyed_ runs at most once.
  if (destroyed_) return;
  destroyed_ = true;
  windows().DestroyWindow(hwnd_);
  if (on_destroyed_) on_destroyed_();
}

void CKeploDlg::OnFade() {
  // The sum is computed as int and clamped, so 250 + 15 gives 255 instead of wrapping. At 255 the
  // timer stops and the layered style is removed.
  alpha_ = static_cast<uint8_t>(std::min(255, alpha_ + kFadeStep));
  deps_.view.SetOpacity(alpha_);
  if (alpha_ == 255) {
    KillTimer(TID_FADE);
    windows().SetExStyle(hwnd_, windows().GetExStyle(hwnd_) & ~WS_EX_LAYERED);
    return;
  }
  windows().SetLayeredAttributes(hwnd_, 0, alpha_, LWA_ALPHA);
}

bool CKeploDlg::LoadReleaseNotes(const std::string& path) {
  StringSink sink;
  if (!deps_.files.ReadFile(path, sink)) {
    // On a read failure the view is given empty notes before the failure is returned.
    deps_.view.ShowReleaseNotes({});
    return false;
  }
  RtfDocument notes;
  // Text that is not RTF is shown as a single plain run and still counts as loaded.
  if (!ReadRtf(sink.text, &notes)) {
    // Not RTF: shown as it is, and it still counts as loaded.
    notes.runs.push_back({ToWide(sink.text), false, false});
  }
  deps_.view.ShowReleaseNotes(notes);
  return true;
}

// --- Requests ---

RequestEnv CKeploDlg::MakeEnv() {
  RequestEnv env;
  env.network = &deps_.network;
  env.files = &deps_.files;
  env.values = &deps_.values;
  env.windows = &windows();
  env.report_window = hwnd_;
  env.work_folder = deps_.folders.WorkFolder();
  env.deadlines = deps_.deadlines;
  return env;
}

void CKeploDlg::StartInfoRequest() {
  auto request = std::make_shared<InfoRequest>(
      MakeEnv(), deps_.service_host + kVersionPath);
  // The shared_ptr lets the work and the failure callback use the same request, whichever of them
  // runs.
  deps_.workers.Start([request] { request->Run(); },
                      [request] { request->PostFailure(); });
}

void CKeploDlg::StartDocRequest() {
  auto request =
      std::make_shared<DocRequest>(MakeEnv(), values_.reply.info_url);
  deps_.workers.Start([request] { request->Run(); },
                      [request] { request->PostFailure(); });
}

void CKeploDlg::StartDataRequest() {
  const uint64_t limit = BundleSizeLimit(values_.reply);
  // A stated size is passed only when the reply names one; otherwise 0 is passed, and the limit
  // still applies.
  const uint64_t stated = values_.reply.bundle_size.empty() ? 0 : limit;
  auto request = std::make_shared<DataRequest>(
      MakeEnv(), values_.reply.download_url, ToUtf8(values_.reply.bundle_name),
      stated, limit);
  deps_.workers.Start([request] { request->Run(); },
                      [request] { request->PostFailure(); });
}

}  // namespace corvane
