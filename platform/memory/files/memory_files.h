// MemoryFiles: Files held in memory, for tests of the updater's logic.
//
// Paths are plain texts; a folder exists when it was created (CreateFolders
// or MakeUniqueFolder, which also create the folders above). Locks are
// held by named owners (a test's stand-in for another process), so ending
// a fake process can let its locks go. Faults can be injected per path.
//
// Owned by one test; all members lock an internal mutex, so the object may
// be shared with the threads a test starts.
#ifndef PLATFORM_MEMORY_FILES_MEMORY_FILES_H_
#define PLATFORM_MEMORY_FILES_MEMORY_FILES_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/api/files.h"

namespace corvane {

class MemoryFiles : public Files {
 public:
  MemoryFiles();

  // --- Test controls ---
  void SetProgramPath(std::string path);
  void SetTempFolder(std::string folder);  // made as well
  // Puts a file (and its folders) in place.
  void AddFile(const std::string& path, std::string content);
  std::optional<std::string> Content(const std::string& path);
  // Every file path, sorted.
  std::vector<std::string> FilePaths();
  // Puts a symbolic link at path (it counts as existing, not as a folder).
  void AddLink(const std::string& path);
  // owner holds a lock on path (which need not exist yet).
  void Lock(const std::string& path, const std::string& owner);
  // Lets every lock of owner go.
  void ReleaseLocks(const std::string& owner);
  // ReplaceFile of path fails after fill has run.
  void FailReplace(const std::string& path);
  // Number of ProbeWrite calls for path.
  int ProbeCount(const std::string& path);

  // --- Files ---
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

 private:
  struct File {
    std::string content;
    bool executable = false;
  };
  static std::string Trim(const std::string& path);
  void MakeFoldersLocked(const std::string& path) REQUIRES(mutex_);

  Mutex mutex_;
  std::string program_path_ GUARDED_BY(mutex_);
  std::string temp_folder_ GUARDED_BY(mutex_);
  std::map<std::string, File> files_ GUARDED_BY(mutex_);
  std::set<std::string> folders_ GUARDED_BY(mutex_);
  std::set<std::string> links_ GUARDED_BY(mutex_);
  std::map<std::string, std::set<std::string>> locks_
      GUARDED_BY(mutex_);  // path -> owners
  std::set<std::string> failing_replace_ GUARDED_BY(mutex_);
  std::map<std::string, int> probes_ GUARDED_BY(mutex_);
  int unique_ GUARDED_BY(mutex_) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_FILES_MEMORY_FILES_H_
