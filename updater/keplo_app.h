// CKeploApp: the update program's start-up and the parts of one run.
//
// InitInstance first finishes or undoes an installation switch an earlier
// run left (install_switch.h) and removes the work folders of earlier runs
// that are gone; then it chooses the text language from the keyboard
// layout, creates the hidden dialog, starts the 20-second wait before the
// version query and starts the pre-fetch of the form-fill add-on's site
// list and channel list into the download cache on a worker thread. The
// program then runs the dialog thread's loop until the dialog is destroyed
// (on_destroyed), and calls ExitInstance once the workers are joined.
//
// Owned by the program (or test); used on the dialog thread. Every
// reference given must outlive it.
#ifndef UPDATER_KEPLO_APP_H_
#define UPDATER_KEPLO_APP_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/api/clock.h"
#include "platform/api/files.h"
#include "platform/api/network.h"
#include "platform/api/processes.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"
#include "platform/api/window/window_system.h"
#include "platform/api/zip_archive.h"
#include "updater/browser_closer.h"
#include "updater/bundle_extractor.h"
#include "updater/folders.h"
#include "updater/keplo_dialog.h"
#include "updater/keplo_installer.h"
#include "updater/keplo_status_line.h"
#include "updater/keplo_view.h"
#include "updater/result_reporter.h"
#include "updater/run_values.h"
#include "updater/sleeper.h"
#include "updater/text_table.h"
#include "updater/worker_threads.h"

namespace corvane {

// The platform services of one run, complete when it is made: the
// references name objects that outlive the CKeploApp.
struct KeploPlatform {
  WindowSystem& desktop;
  KeploView& view;
  Network& network;
  Files& files;
  Processes& processes;
  ZipOpener& zips;
  Sleeper& sleeper;
  SettingsStore& store;
  UuidSource& uuids;
  WorkerThreads& workers;
  RunValues& values;
  Clock& clock;  // calendar time for the offer's expiry
};

struct KeploConfig {
  std::string service_host;
  std::string update_host;
  std::string update_public_key;  // Base64; empty refuses every bundle
  std::string product = kDefaultUpdateProduct;  // signed with each offer
  std::string channel = kDefaultUpdateChannel;
  std::string browser_process;  // empty: the default name
  CloseTimings close_timings;
  TransferDeadlines deadlines;
};

class CKeploApp {
 public:
  CKeploApp(KeploPlatform platform, KeploConfig config);

  // The start of the program. False when the dialog cannot be created.
  bool InitInstance();
  // The end of the program, after every worker was joined: removes this
  // run's work folder.
  void ExitInstance();

  CKeploDlg& dialog() { return *dialog_; }
  int text_base() const { return text_base_; }
  void set_on_destroyed(std::function<void()> f);

 private:
  KeploPlatform platform_;
  KeploConfig config_;
  TextTable texts_;
  int text_base_ = kEnglishTextBase;
  Folders folders_;
  ResultReporter reporter_;
  // Made in InitInstance in this order, each using the ones before it.
  std::unique_ptr<KeploStatusLine> status_;
  std::unique_ptr<BundleExtractor> extractor_;
  std::unique_ptr<BrowserCloser> closer_;
  std::unique_ptr<KeploInstaller> installer_;
  std::unique_ptr<CKeploDlg> dialog_;

  void RecoverInstallation();
  void RemoveOldWorkFolders();
  void StartPrefetch();
};

}  // namespace corvane

#endif  // UPDATER_KEPLO_APP_H_
