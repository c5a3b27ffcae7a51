// CKeploDlg: the update run's dialog and state machine.
//
// One window on the window substrate receives everything the run reacts
// to: the request threads' UM_* messages, the commands (Update, No, Cancel,
// IDCANCEL from Esc or a close request, StopRun) and its timers. Each
// handler is a small transition; the decisions are pure functions
// (keplo_rules.h), the installation is KeploInstaller's, the report
// ResultReporter's and every visible change goes to the KeploView.
//
// The dialog stays invisible until ShowDialog: while `shown` is false every
// position change loses its show flag. Every run ends in hiding the
// window, the result report and the window's destruction (after report
// retries when needed); on_destroyed then tells the program.
//
// Owned by CKeploApp; lives on the dialog thread (the thread of the window
// system's loop). Request threads only post to its window.
#ifndef UPDATER_KEPLO_DIALOG_H_
#define UPDATER_KEPLO_DIALOG_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/api/files.h"
#include "platform/api/network.h"
#include "platform/api/settings_store.h"
#include "platform/api/window/window_system.h"
#include "updater/install_view.h"
#include "updater/keplo_installer.h"
#include "updater/keplo_status_line.h"
#include "updater/keplo_view.h"
#include "updater/result_reporter.h"
#include "updater/run_values.h"
#include "updater/update_requests.h"
#include "updater/worker_threads.h"

namespace corvane {

// Window size of the question layout, and its height in the progress
// layout (6 pixels below the Cancel button).
inline constexpr Size kKeploDialogSize{282, 240};
inline constexpr int32_t kProgressLayoutHeight = 106;
// Placement margin from the work area's lower-right corner.
inline constexpr int32_t kCornerMargin = 5;

// Everything the dialog uses, complete when it is made: the references
// name objects that outlive the dialog.
struct KeploDeps {
  WindowSystem& desktop;
  KeploView& view;
  KeploStatusLine& status;  // the status line and the run's texts
  Network& network;
  Files& files;
  SettingsStore& store;
  WorkerThreads& workers;
  ResultReporter& reporter;
  KeploInstaller& installer;
  Folders& folders;
  RunValues& values;
  std::string service_host;  // scheme://host[:port]
  std::string update_host;   // the update file host (fallback addresses)
  TransferDeadlines deadlines;
};

class CKeploDlg {
 public:
  explicit CKeploDlg(KeploDeps deps);
  ~CKeploDlg();
  CKeploDlg(const CKeploDlg&) = delete;
  CKeploDlg& operator=(const CKeploDlg&) = delete;

  // Creates the (hidden) window and initialises it. False when it cannot.
  bool Create();
  Hwnd hwnd() const { return hwnd_; }
  bool destroyed() const { return destroyed_; }
  void set_on_destroyed(std::function<void()> f) {
    on_destroyed_ = std::move(f);
  }

  // State for tests and the program.
  int result_code() const { return record_.result_code; }
  const std::string& last_event() const { return record_.last_event; }
  bool shown() const { return shown_; }
  int doc_tries() const { return doc_tries_; }
  int data_tries() const { return data_tries_; }
  int report_tries() const { return report_tries_; }
  uint8_t alpha() const { return alpha_; }
  int64_t progress() const { return deps_.status.progress(); }

 private:
  // The texts and the status line (deps_.status).
  std::u16string Text(int n) { return deps_.status.Text(n); }
  void SetStatusText(const std::u16string& text) {
    deps_.status.SetStatusText(text);
  }
  void SetStatus(const std::u16string& text, int position) {
    deps_.status.SetStatus(text, position);
  }

  std::optional<LRESULT> OnMessage(const Message& m);
  void OnInitDialog();
  void OnTimer(uintptr_t id);
  void OnCommand(int32_t id);

  // Worker results.
  void OnInfoResult(WPARAM ok);
  void OnDocResult(WPARAM ok, LPARAM bytes);
  void OnDataResult(WPARAM ok);
  void OnDataProgress(WPARAM received, LPARAM expected);

  // Transitions.
  void ShowDialog();
  void EnterProgressLayout();
  void PlaceBottomRight();
  void UpdateChosen();
  void NoOrCancel();
  void OnCancel();
  void StopRun();
  void ShowFinished();
  void ShowFailure(int text, int64_t period_ms);
  void OnFinishTimer();
  void OnFade();
  void OnDots();

  // Hides the window, stops the run's transfers and starts the report.
  void EndRun();
  // Prepares the report and sends it on a worker thread; UM_REPORT_RESULT
  // follows.
  void StartReport();
  // Destroys the dialog once the report was sent or the attempts are
  // used up; otherwise starts the report retry.
  void OnReportResult(bool sent);
  void HideDialog();
  void Destroy();
  bool LoadReleaseNotes(const std::string& path);

  void StartInfoRequest();
  void StartDocRequest();
  void StartDataRequest();
  RequestEnv MakeEnv();

  WindowManager& windows() { return deps_.desktop.windows(); }
  void SetTimer(uintptr_t id, int64_t ms) { windows().SetTimer(hwnd_, id, ms); }
  void KillTimer(uintptr_t id) { windows().KillTimer(hwnd_, id); }

  KeploDeps deps_;
  RunValues& values_;
  Hwnd hwnd_;
  RunRecord record_;
  bool shown_ = false;
  bool ending_ = false;  // an end path was taken: worker results are late
  bool destroyed_ = false;
  bool progress_layout_ = false;
  uint8_t alpha_ = 0;
  int data_tries_ = 0;
  int doc_tries_ = 0;
  int report_tries_ = 0;
  int dots_counter_ = 0;
  std::function<void()> on_destroyed_;
};

}  // namespace corvane

#endif  // UPDATER_KEPLO_DIALOG_H_
