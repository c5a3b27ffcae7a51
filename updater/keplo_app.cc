#include "updater/keplo_app.h"

#include "platform/api/window/language.h"
#include "updater/keplo_ids.h"

namespace corvane {

CKeploApp::CKeploApp(KeploPlatform platform, KeploConfig config)
    : platform_(platform),
      config_(std::move(config)),
      folders_(*platform.files),
      reporter_(*platform.network, *platform.store, *platform.uuids,
                config_.service_host) {}

void CKeploApp::set_on_destroyed(std::function<void()> f) {
  dialog_->set_on_destroyed(std::move(f));
}

bool CKeploApp::InitInstance() {
  const LangId language = platform_.desktop->input().KeyboardLayoutLanguage();
  text_base_ = ChooseTextBase(EnglishLanguageName(language));

  KeploDeps deps;
  deps.desktop = platform_.desktop;
  deps.view = platform_.view;
  deps.network = platform_.network;
  deps.files = platform_.files;
  deps.store = platform_.store;
  deps.workers = platform_.workers;
  deps.reporter = &reporter_;
  deps.folders = &folders_;
  deps.texts = &texts_;
  deps.values = platform_.values;
  deps.text_base = text_base_;
  deps.service_host = config_.service_host;
  deps.update_host = config_.update_host;
  dialog_ = std::make_unique<CKeploDlg>(deps);

  // The installation parts show their progress on the dialog's status line.
  extractor_ =
      std::make_unique<BundleExtractor>(*platform_.files, *platform_.zips,
                                        *platform_.sleeper, folders_, *dialog_);
  closer_ = std::make_unique<BrowserCloser>(
      *platform_.processes, *platform_.files, *platform_.sleeper, folders_,
      *dialog_, config_.browser_process, config_.close_timings);
  InstallerParts parts;
  parts.files = platform_.files;
  parts.processes = platform_.processes;
  parts.folders = &folders_;
  parts.extractor = extractor_.get();
  parts.closer = closer_.get();
  parts.view = dialog_.get();
  parts.update_public_key = config_.update_public_key;
  installer_ = std::make_unique<KeploInstaller>(std::move(parts));
  dialog_->set_installer(installer_.get());

  if (!dialog_->Create()) return false;
  WindowManager& windows = platform_.desktop->windows();
  windows.SetTimer(dialog_->hwnd(), TID_INFO, kInfoDelayMs);
  windows.ShowWindow(dialog_->hwnd(), ShowCommand::kHide);

  // Fresh copies for the form-fill add-on's cached fetches; results ignored.
  std::string cache_path;
  platform_.network->DownloadToCache(config_.service_host + kSiteListPath,
                                     &cache_path);
  platform_.network->DownloadToCache(config_.service_host + kChannelListPath,
                                     &cache_path);
  return true;
}

}  // namespace corvane
