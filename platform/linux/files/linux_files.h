// LinuxFiles: Files on a POSIX file system.
//
// Locks are flock(2) locks; ProbeWrite opens without O_CREAT/O_TRUNC and
// tries LOCK_EX | LOCK_NB. ReplaceFile writes a hidden temporary file
// (".<name>.XXXXXX", owner-only until it is complete) in the target's folder
// and renames it over the target; a replaced link is replaced itself, its
// target is never written. SyncFileSystem is syncfs(2): one flush for a
// whole staged installation costs far less than one fsync per file.
//
// Stateless; the program owns one object and any thread may use it.
#ifndef PLATFORM_LINUX_FILES_LINUX_FILES_H_
#define PLATFORM_LINUX_FILES_LINUX_FILES_H_

#include <string>
#include <vector>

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
  bool IsExecutable(const std::string& path) override;
  bool WriteNewFile(const std::string& path, uint32_t mode, bool durable,
                    const Fill& fill) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool SyncFolder(const std::string& path) override;
  bool SyncFileSystem(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool RemoveTree(const std::string& path) override;
  std::vector<std::string> ListFolder(const std::string& path) override;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_FILES_LINUX_FILES_H_
