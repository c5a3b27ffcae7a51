// Starting a program bundle: the downloaded program installs itself.
//
// Used on the dialog thread by the run.
#ifndef UPDATER_BUNDLE_LAUNCHER_H_
#define UPDATER_BUNDLE_LAUNCHER_H_

#include <string>

#include "platform/api/files.h"
#include "platform/api/processes.h"
#include "updater/folders.h"
#include "updater/install_view.h"

namespace corvane {

// Shows status [12], makes WorkFolder + bundle_name executable by its owner
// and starts it detached, without arguments, not waiting for it. True when
// the program started; false when bundle_name is no plain file name, the
// file is missing, or it cannot be started.
bool RunBundleProgram(const std::u16string& bundle_name, Files& files,
                      Processes& processes, Folders& folders,
                      InstallView& view);

}  // namespace corvane

#endif  // UPDATER_BUNDLE_LAUNCHER_H_
