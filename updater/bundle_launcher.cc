/*
 * Starts a downloaded program bundle: it shows the installing status, resolves the name inside the
 * work folder, makes the file executable and launches it.
 */
#include "updater/bundle_launcher.h"

#include "core/text/text_convert.h"
#include "updater/bundle_entry.h"

namespace corvane {

bool RunBundleProgram(const std::u16string& bundle_name, Files& files,
                      Processes& processes, Folders& folders,
                      InstallView& view) {
  view.SetStatusText(view.Text(kTextInstalling));
  std::string name = ToUtf8(bundle_name);
  std::string work = folders.WorkFolder();
  // An empty work folder or a name with path parts stops here, before any file is touched; the
  // status has already been shown.
  if (work.empty() || !IsPlainFileName(name)) return false;
  std::string program = work + name;
  if (!files.MakeExecutable(program)) return false;
  return processes.Launch(program);
}

}  // namespace corvane
