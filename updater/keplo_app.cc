/*
 * Assembles and starts one update run. Start-up first repairs an interrupted installation and
 * deletes work folders whose owner process is gone. It then builds the status line, extractor,
 * closer, installer and dialog, each from the ones before it, and creates the dialog hidden.
 * Finally it arms the timer that starts the version query and begins a background pre-fetch whose
 * cancel flag is the run's run_ended value. ExitInstance only removes this run's work folder.
 */
#include "updater/keplo_app.h"

#include <algorithm>

#include "core/identity/updater_identity.h"
#include "core/text/text_convert.h"
#include "platform/api/window/language.h"
#include "updater/install_switch.h"
#include "updater/keplo_ids.h"

namespace corvane {

CKeploApp::CKeploApp(KeploPlatform platform, KeploConfig config)
    : platform_(platform),
      config_(std::move(config)),
      folders_(platform.files),
      reporter_(platform.network, platform.store, platform.uuids,
                config_.service_host) {}

// Needs dialog_, which exists only after InitInstance has made it.
void CKeploApp::set_on_destroyed(std::function<void()> f) {
  dialog_->set_on_destroyed(std::move(f));
}

void CKeploApp::RecoverInstallation() {
  const std::string home = folders_.FindHome();
  if (home.empty()) return;
  InstallSwitch::Recovery recovery =
      InstallSwitch(platform_.files, home).Recover();
  // The installed version is written only when a recorded switch was completed and named its
  // version.
  if (recovery.switched && !recovery.version.empty()) {
    WriteUpdaterInstalledVersion(platform_.store, ToWide(recovery.version));
  }
}

void CKeploApp::RemoveOldWorkFolders() {
  Files& files = platform_.files;
  const std::string temp = files.TempFolder();
  std::vector<ProcessInfo> running;
  // Without a temp folder or a process list, no owner can be judged gone, so nothing is removed.
  if (temp.empty() || !platform_.processes.List(&running)) return;
  for (const std::string& name : files.ListFolder(temp)) {
    // Only names that WorkFolderOwner maps to a pid are considered; such a folder is removed when
    // no listed process has that pid.
    std::optional<int64_t> pid = WorkFolderOwner(name);
    if (!pid) continue;
    bool alive =
        std::any_of(running.begin(), running.end(),
                    [&](const ProcessInfo& p) { return p.pid == *pid; });
    if (!alive) files.RemoveTree(temp + name);
  }
}

void CKeploApp::StartPrefetch() {
  // Fresh copies for the form-fill add-on's cached fetches; results ignored.
  Network* network = &platform_.network;
  const std::string host = config_.service_host;
  TransferLimits limits;
  limits.deadline_ms = config_.deadlines.prefetch_ms;
  limits.max_bytes = kMaxPrefetchReply;
  limits.cancel = &platform_.values.run_ended;
  platform_.workers.Start(
      [network, host, limits] {
        // The two fetches share cache_path, and its value is never read.
        std::string cache_path;
        network->DownloadToCache(host + kSiteListPath, &cache_path, limits);
        network->DownloadToCache(host + kChannelListPath, &cache_path, limits);
      },
      /*on_failure=*/nullptr);  // nothing waits for the pre-fetch
}

void CKeploApp::ExitInstance() { folders_.RemoveWorkFolder(); }

bool CKeploApp::InitInstance() {
  // An interrupted installation is finished or undone before anything else.
  RecoverInstallation();
  RemoveOldWorkFolders();

  const LangId language = platform_.desktop.input().KeyboardLayoutLanguage();
  text_base_ = ChooseTextBase(EnglishLanguageName(language));

  // The status line first: the installation parts report on it, and the
  // dialog is made complete, with the installer.
  status_ =
      std::make_unique<KeploStatusLine>(texts_, text_base_, platform_.view);
  extractor_ = std::make_unique<BundleExtractor>(
      platform_.files, platform_.zips, platform_.sleeper, folders_, *status_);
  // The closer uses the configured process name and timings, and reports on the status line built
  // just above.
  closer_ = std::make_unique<BrowserCloser>(
      platform_.processes, platform_.files, platform_.sleeper, folders_,
      *status_, config_.browser_process, config_.close_timings);
  InstallerParts parts;
  parts.files = &platform_.files;
  parts.processes = &platform_.processes;
  parts.folders = &folders_;
  parts.extractor = extractor_.get();
  parts.closer = closer_.get();
  parts.view = status_.get();
  parts.store = &platform_.store;
  parts.clock = &platform_.clock;
  parts.trust = {config_.update_public_key, config_.product, config_.channel};
  installer_ = std::make_unique<KeploInstaller>(std::move(parts));
  dialog_ = std::make_unique<CKeploDlg>(KeploDeps{
      .desktop = platform_.desktop,
      .view = platform_.view,
      .status = *status_,
      .network = platform_.network,
      .files = platform_.files,
      .store = platform_.store,
      .workers = platform_.workers,
      .reporter = reporter_,
      .installer = *installer_,
      .folders = folders_,
      .values = platform_.values,
      .service_host = config_.service_host,
      .update_host = config_.update_host,
      .deadlines = config_.deadlines,
  });

  // On failure the parts made above remain owned by the app.
  if (!dialog_->Create()) return false;
  WindowManager& windows = platform_.desktop.windows();
  // TID_INFO starts the version query after kInfoDelayMs; the window stays hidden until the dialog
  // shows itself.
  windows.SetTimer(dialog_->hwnd(), TID_INFO, kInfoDelayMs);
  windows.ShowWindow(dialog_->hwnd(), ShowCommand::kHide);
  StartPrefetch();
  return true;
}

}  // namespace corvane
