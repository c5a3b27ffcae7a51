// KeploInstaller: what the run does once the bundle is downloaded.
//
// Nothing is installed, started or ended before the bundle passes its
// check (bundle_check.h): a refused bundle leaves the browser running and
// the installation folder untouched. Nothing older than (or as old as) the
// installed version is installed either. Then, by the signed reply's kind:
// an archive ends the browsers and is installed (with the retry dialog when
// the add-on library stays held), after which the installed version is
// recorded; a program is started (it records its version itself);
// anything else is finished without installing.
//
// Owned by the dialog; used on the dialog thread, which it blocks.
#ifndef UPDATER_KEPLO_INSTALLER_H_
#define UPDATER_KEPLO_INSTALLER_H_

#include <functional>
#include <string>

#include "platform/api/clock.h"
#include "platform/api/files.h"
#include "platform/api/processes.h"
#include "platform/api/settings_store.h"
#include "updater/browser_closer.h"
#include "updater/bundle_check.h"
#include "updater/bundle_extractor.h"
#include "updater/folders.h"
#include "updater/install_view.h"
#include "updater/run_values.h"

namespace corvane {

struct InstallOutcome {
  bool finished = false;  // ShowFinished; otherwise ShowFailure
  int failure_text = 0;   // the text number shown on failure
};

struct InstallerParts {
  Files* files = nullptr;
  Processes* processes = nullptr;
  Folders* folders = nullptr;
  BundleExtractor* extractor = nullptr;
  BrowserCloser* closer = nullptr;
  InstallView* view = nullptr;
  SettingsStore* store = nullptr;  // the installed version is recorded there
  Clock* clock = nullptr;          // the offer's expiry is checked against it
  UpdateTrust trust;               // key (empty: none), product, channel
};

class KeploInstaller {
 public:
  explicit KeploInstaller(InstallerParts parts) : parts_(std::move(parts)) {}

  // ask shows the retry dialog (it blocks while shown).
  InstallOutcome Install(RunValues& values, RunRecord* record,
                         const std::function<AskExitAnswer()>& ask);

 private:
  InstallOutcome InstallChecked(RunValues& values, RunRecord* record,
                                const std::function<AskExitAnswer()>& ask);
  InstallerParts parts_;
};

}  // namespace corvane

#endif  // UPDATER_KEPLO_INSTALLER_H_
