// LinuxFiles: Files on a POSIX file system.
//
// Locks are flock(2) locks; ProbeWrite opens without O_CREAT/O_TRUNC and
// tries LOCK_EX | LOCK_NB. ReplaceFile writes a hidden temporary file
// (".<name>.XXXXXX", owner-only until it is complete) in the target's folder
// and renames it over the target; a replaced link is replaced itself, its
// target is never written.
//
// Stateless; the program owns one object and any thread may use it.
#ifndef PLATFORM_LINUX_FILES_LINUX_FILES_H_
#define PLATFORM_LINUX_FILES_LINUX_FILES_H_

#include <string>

#include "platform/api/files.h"

namespace corvane {

class LinuxFiles : public Files {
 public:
  std::string ProgramPath() override;
  std::string TempFolder() override;
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  std::string MakeUniqueFolder(const std::string& parent,
                               std::string_view prefix) override;
  bool CreateFolders(const std::string& path) override;
  WriteProbe ProbeWrite(const std::string& path) override;
  bool ReplaceFile(const std::string& path, const Fill& fill) override;
  bool ReadFile(const std::string& path, ByteSink& sink) override;
  bool Remove(const std::string& path) override;
  bool MakeExecutable(const std::string& path) override;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_FILES_LINUX_FILES_H_
