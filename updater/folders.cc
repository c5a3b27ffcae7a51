#include "updater/folders.h"

namespace corvane {

std::string Folders::OwnFolder() {
  std::string path = files_.ProgramPath();
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

std::string Folders::WorkFolder() {
  if (work_folder_.empty()) {
    work_folder_ = files_.MakeUniqueFolder(files_.TempFolder(), "KYX");
  }
  return work_folder_;
}

std::string Folders::FindHome() {
  std::string folder = OwnFolder();
  if (folder.empty()) return {};
  for (int i = 0; i < kHomeSearchDepth; ++i) {
    if (files_.Exists(folder + kHomeMarker)) return folder;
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
