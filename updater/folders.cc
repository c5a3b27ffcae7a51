/*
 * Locates the updater's folders from the program path. These are its own folder, a per-process
 * work folder made once and cached in work_folder_ until removed, and the installation folder
 * found by walking up from its own folder to the marker file. WorkFolderOwner reads the process id
 * back from a work folder's name.
 */
#include "updater/folders.h"

#include <unistd.h>

namespace corvane {

std::string Folders::OwnFolder() {
  std::string path = files_.ProgramPath();
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

std::optional<int64_t> WorkFolderOwner(std::string_view name) {
  // Between "KYX" and the first dash there must be one to 18 digits, which keeps pid within
  // int64_t; "KYX-" and names without a dash are refused.
  if (name.substr(0, 3) != "KYX") return std::nullopt;
  size_t dash = name.find('-', 3);
  if (dash == std::string_view::npos || dash == 3 || dash > 3 + 18) {
    return std::nullopt;
  }
  int64_t pid = 0;
  for (char c : name.substr(3, dash - 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

std::string Folders::WorkFolder() {
  // An empty result from MakeUniqueFolder stays empty, so the next call tries again.
  if (work_folder_.empty()) {
    work_folder_ = files_.MakeUniqueFolder(
        files_.TempFolder(), "KYX" + std::to_string(getpid()) + "-");
  }
  return work_folder_;
}

void Folders::RemoveWorkFolder() {
  if (work_folder_.empty()) return;
  files_.RemoveTree(work_folder_);
  work_folder_.clear();
}

std::string Folders::FindHome() {
  std::string folder = OwnFolder();
  if (folder.empty()) return {};
  for (int i = 0; i < kHomeSearchDepth; ++i) {
    if (files_.Exists(folder + kHomeMarker)) return folder;
    // Drops the trailing '/' and then the last name, so "/a/b/" becomes "/a/". For "/a/" the slash
    // sits at 0 and the search stops, so the root is never checked.
    size_t end = folder.find_last_not_of('/');
    if (end == std::string::npos) return {};
    folder.resize(end + 1);
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    folder.resize(slash + 1);
  }
  return {};
}

}  // namespace corvane
