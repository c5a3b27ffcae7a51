// KeploInstaller: what the run does once the bundle is downloaded.
//
// Nothing is installed, started or ended before the bundle passes its
// check (bundle_check.h): a refused bundle leaves the browser running and
// the installation folder untouched. Then, by the address's last three
// characters: a ZIP bundle ends the browsers and is extracted (with the
// retry dialog when the add-on library stays held), a program bundle is
// started, anything else is finished without installing.
//
// Owned by the dialog; used on the dialog thread, which it blocks.
#ifndef UPDATER_KEPLO_INSTALLER_H_
#define UPDATER_KEPLO_INSTALLER_H_

#include <functional>
#include <string>

#include "platform/api/files.h"
#include "platform/api/processes.h"
#include "updater/browser_closer.h"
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
  std::string update_public_key;  // Base64 Ed25519 key; empty: none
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
