// Files: the file-system operations of the updater (its own folders, the
// bundle and the installation folder).
//
// Paths are byte texts (UTF-8 on Linux) with '/' separators; a folder path
// may end with '/'. Results are values, never exceptions.
//
// Locks: "another process has this file loaded or open for writing" means
// another process holds an advisory lock on it (the browser host holds a
// shared lock on every add-on library it has loaded). ProbeWrite tries an
// exclusive lock without waiting and lets it go at once.
//
// Replacement: ReplaceFile never truncates or rewrites an existing file in
// place. It writes a new file beside the old one and renames it over the old
// name, so a process that has the old file mapped keeps a whole copy, and a
// reader of the name sees either the whole old or the whole new content.
//
// Implementations: platform/linux/files (LinuxFiles) and platform/memory/
// files (MemoryFiles, for tests). Threads: one object may be used from any
// thread; the updater uses it on its dialog thread.
#ifndef PLATFORM_API_FILES_H_
#define PLATFORM_API_FILES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Receives bytes in order. Write returns false to stop the producer (the
// target cannot take more).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(std::string_view bytes) = 0;
};

// The outcome of trying to open an existing file for writing, shared-read
// only, without creating or truncating it.
enum class WriteProbe {
  kFree,     // opened and locked exclusively, then released
  kLocked,   // another process holds a lock on it
  kMissing,  // nothing exists at the path
  kDenied,   // it exists but cannot be opened for writing (rights, a folder,
             // a program that is running)
};

class Files {
 public:
  // Fills the new content of a file; returns true when the content is
  // complete. Returning false abandons the replacement.
  using Fill = std::function<bool(ByteSink& sink)>;

  virtual ~Files() = default;

  // Full path of the running program; empty when it cannot be read.
  virtual std::string ProgramPath() = 0;
  // The user's temporary folder ($TMPDIR, else /tmp), ending with '/'.
  virtual std::string TempFolder() = 0;

  // True when anything (file, folder, link) exists at path.
  virtual bool Exists(const std::string& path) = 0;
  // True when path names a folder (following links).
  virtual bool IsFolder(const std::string& path) = 0;
  // True when path itself is a symbolic link (not followed).
  virtual bool IsLink(const std::string& path) = 0;

  // Creates a new folder, readable only by the owner (0700), whose name is
  // prefix followed by a unique suffix, inside parent. Returns its path
  // ending with '/', or empty when it cannot be created.
  virtual std::string MakeUniqueFolder(const std::string& parent,
                                       std::string_view prefix) = 0;
  // Creates path and every missing folder above it. True when path is a
  // folder afterwards.
  virtual bool CreateFolders(const std::string& path) = 0;

  // See WriteProbe.
  virtual WriteProbe ProbeWrite(const std::string& path) = 0;

  // Writes a file through fill and puts it at path as described above. The
  // folder of path must exist. The new file gets mode 0644 (0755 when the
  // old file was executable by its owner). False, with path unchanged, when
  // fill returns false or anything fails.
  virtual bool ReplaceFile(const std::string& path, const Fill& fill) = 0;

  // Streams the content of the file at path into sink, in order. False when
  // it cannot be read or the sink stopped.
  virtual bool ReadFile(const std::string& path, ByteSink& sink) = 0;

  // Removes the file at path. False when it cannot be removed (or is gone).
  virtual bool Remove(const std::string& path) = 0;

  // Lets the owner run the file (adds the owner's execute right).
  virtual bool MakeExecutable(const std::string& path) = 0;
  // True when a file is at path and its owner may run it.
  virtual bool IsExecutable(const std::string& path) = 0;

  // --- All-or-nothing installation ---
  // Writes a new file at path through fill, with the permission bits mode &
  // 0777 (set-id and sticky bits are never set). Nothing may exist at path;
  // its folder must. With durable the content is on the disk (fsync)
  // before it returns. False, with nothing left at path, when fill returns
  // false or anything fails (a full disk, say).
  virtual bool WriteNewFile(const std::string& path, uint32_t mode,
                            bool durable, const Fill& fill) = 0;
  // Renames a file from one path to another of the same file system,
  // replacing what is at `to` in one step. False when it fails (nothing
  // changed then).
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Makes the entries of a folder (creations, renames, removals) durable.
  virtual bool SyncFolder(const std::string& path) = 0;
  // Makes everything written so far to the file system holding path
  // durable: contents, new files and folders, renames (one call for many
  // files instead of one flush per file).
  virtual bool SyncFileSystem(const std::string& path) = 0;
  // Removes an empty folder. False when it is not empty or cannot go.
  virtual bool RemoveFolder(const std::string& path) = 0;
  // Removes path and everything below it; links are removed, never
  // followed. True when nothing is left at path.
  virtual bool RemoveTree(const std::string& path) = 0;
  // The names in a folder (not "." or ".."), in no set order; empty when
  // it cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& path) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_FILES_H_
