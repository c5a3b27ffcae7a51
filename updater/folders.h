// Folders: the three folders the updater works with.
//
//   OwnFolder   the folder of the updater's own program file
//   WorkFolder  a folder of its own in the user's temporary folder, made on
//               first use ("KYX<pid>-" and a unique suffix, owner-only),
//               kept for the rest of the process and removed at its end
//               (RemoveWorkFolder); a later run removes the folder of a
//               run that was killed (WorkFolderOwner names its process)
//   FindHome    the installation folder: the updater's folder or one of its
//               four nearest ancestors that holds the marker file
//
// Every folder path ends with '/'. Owned by the run; used on the dialog
// thread (the download threads only read WorkFolder's text once the dialog
// thread has made it).
#ifndef UPDATER_FOLDERS_H_
#define UPDATER_FOLDERS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/files.h"

namespace corvane {

// The file whose presence marks the installation folder.
inline constexpr char kHomeMarker[] = "dralo_lumeno.so";
// How many folders FindHome looks at, nearest first.
inline constexpr int kHomeSearchDepth = 5;

// The process id in a work folder's name ("KYX<pid>-..."); nullopt for any
// other name.
std::optional<int64_t> WorkFolderOwner(std::string_view name);

class Folders {
 public:
  explicit Folders(Files& files) : files_(files) {}

  // The folder of the running program, ending with '/'; empty when the
  // program's path cannot be read.
  std::string OwnFolder();

  // The work folder, made on the first call that succeeds; later calls
  // return the same text. Empty when it cannot be made (the next call tries
  // again).
  std::string WorkFolder();
  // Removes the work folder and everything in it (when one was made).
  void RemoveWorkFolder();

  // The nearest of OwnFolder and its four nearest ancestors that holds
  // kHomeMarker; empty when none does. The root folder itself is never
  // searched.
  std::string FindHome();

 private:
  Files& files_;
  std::string work_folder_;
};

}  // namespace corvane

#endif  // UPDATER_FOLDERS_H_
