/*
 * Models a file system in memory for the updater's tests, as sorted maps and sets of path strings
 * (files, folders, links, per-path lock owners, injected faults and probe counts), all guarded by
 * one mutex. File keys are kept exactly as given, while folder and link lookups go through Trim,
 * which strips trailing slashes. Test controls seed and inspect that state, and the Files methods
 * read and change it. ReplaceFile, Rename and WriteNewFile honour the faults set by FailReplace.
 * ReplaceFile and ReadFile call the caller's fill or sink with the mutex released.
 */
#include "platform/memory/files/memory_files.h"

namespace corvane {
namespace {

// Collects what a fill writes.
class StringSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  // Holds every byte written; Write never fails.
  std::string text;
};

}  // namespace

MemoryFiles::MemoryFiles()
    : program_path_("/opt/corvane/renovo"), temp_folder_("/tmp/") {
  // Only the temp folder is made here; the program path's folders are not.
  folders_.insert("/tmp");
}

// Strips trailing slashes but leaves a lone root: "/a/b//" becomes "/a/b", and "/" stays "/".
std::string MemoryFiles::Trim(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

// Walks up the path, adding each ancestor and stopping before the root. "/a/b/" adds "/a/b" and
// "/a"; a relative "x/y" adds "x/y" and "x"; an empty path adds nothing.
void MemoryFiles::MakeFoldersLocked(const std::string& path) {
  std::string folder = Trim(path);
  while (!folder.empty() && folder != "/") {
    folders_.insert(folder);
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) break;
    folder.resize(slash);
  }
}

void MemoryFiles::SetProgramPath(std::string path) {
  MutexLock lock(mutex_);
  program_path_ = std::move(path);
}

void MemoryFiles::SetTempFolder(std::string folder) {
  MutexLock lock(mutex_);
  MakeFoldersLocked(folder);
  // Stored as given, so a trailing slash is kept, as with the default "/tmp/".
  temp_folder_ = std::move(folder);
}

void MemoryFiles::AddFile(const std::string& path, std::string content) {
  MutexLock lock(mutex_);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) MakeFoldersLocked(path.substr(0, slash));
  // Replaces only the content, so a file already marked executable keeps the mark.
  files_[path].content = std::move(content);
}

std::optional<std::string> MemoryFiles::Content(const std::string& path) {
  MutexLock lock(mutex_);
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second.content;
}

bool MemoryFiles::IsExecutable(const std::string& path) {
  MutexLock lock(mutex_);
  auto it = files_.find(path);
  return it != files_.end() && it->second.executable;
}

std::vector<std::string> MemoryFiles::FilePaths() {
  MutexLock lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, file] : files_) paths.push_back(path);
  return paths;
}

void MemoryFiles::AddLink(const std::string& path) {
  MutexLock lock(mutex_);
  links_.insert(Trim(path));
}

void MemoryFiles::Lock(const std::string& path, const std::string& owner) {
  MutexLock lock(mutex_);
  locks_[path].insert(owner);
}

void MemoryFiles::ReleaseLocks(const std::string& owner) {
  MutexLock lock(mutex_);
  // Empty owner sets are left behind; ProbeWrite treats an empty set as no lock.
  for (auto& [path, owners] : locks_) owners.erase(owner);
}

void MemoryFiles::FailReplace(const std::string& path) {
  MutexLock lock(mutex_);
  failing_replace_.insert(path);
}

int MemoryFiles::ProbeCount(const std::string& path) {
  MutexLock lock(mutex_);
  auto it = probes_.find(path);
  return it == probes_.end() ? 0 : it->second;
}

std::string MemoryFiles::ProgramPath() {
  MutexLock lock(mutex_);
  return program_path_;
}

std::string MemoryFiles::TempFolder() {
  MutexLock lock(mutex_);
  return temp_folder_;
}

bool MemoryFiles::Exists(const std::string& path) {
  MutexLock lock(mutex_);
  // File paths must match exactly, while folder and link paths match after Trim.
  return files_.count(path) != 0 || folders_.count(Trim(path)) != 0 ||
         links_.count(Trim(path)) != 0;
}

bool MemoryFiles::IsLink(const std::string& path) {
  MutexLock lock(mutex_);
  return links_.count(Trim(path)) != 0;
}

bool MemoryFiles::IsFolder(const std::string& path) {
  MutexLock lock(mutex_);
  return folders_.count(Trim(path)) != 0;
}

std::string MemoryFiles::MakeUniqueFolder(const std::string& parent,
                                          std::string_view prefix) {
  MutexLock lock(mutex_);
  // Returns an empty string when the parent folder does not exist. The counter is shared by all
  // calls, so names never repeat: parent "/tmp/" with prefix "up" first gives "/tmp/up1/", stored
  // as "/tmp/up1".
  if (folders_.count(Trim(parent)) == 0) return {};
  std::string folder = Trim(parent);
  if (folder != "/") folder += '/';
  folder.append(prefix);
  folder += std::to_string(++unique_);
  folders_.insert(folder);
  return folder + "/";
}

bool MemoryFiles::CreateFolders(const std::string& path) {
  MutexLock lock(mutex_);
  // A file in the way makes the path impossible.
  std::string folder = Trim(path);
  // Checks the path and each ancestor: a file at "/a/b" makes both "/a/b" and "/a/b/c" fail, and
  // no folder is created.
  for (std::string part = folder; !part.empty();) {
    if (files_.count(part) != 0) return false;
    size_t slash = part.find_last_of('/');
    if (slash == std::string::npos || slash == 0) break;
    part.resize(slash);
  }
  MakeFoldersLocked(folder);
  return true;
}

WriteProbe MemoryFiles::ProbeWrite(const std::string& path) {
  MutexLock lock(mutex_);
  // The probe is counted before any outcome, so denied and missing probes count as well.
  ++probes_[path];
  // A folder is reported as denied before the missing check, since a folder is never a key in
  // files_.
  if (folders_.count(Trim(path)) != 0) return WriteProbe::kDenied;
  if (files_.count(path) == 0) return WriteProbe::kMissing;
  auto it = locks_.find(path);
  if (it != locks_.end() && !it->second.empty()) return WriteProbe::kLocked;
  return WriteProbe::kFree;
}

bool MemoryFiles::ReplaceFile(const std::string& path, const Fill& fill) {
  {
    MutexLock lock(mutex_);
    size_t slash = path.find_last_of('/');
    // Rejects paths that have no slash or end in one, then requires the parent folder to exist:
    // for "/tmp/x", the parent "/tmp/" trims to "/tmp".
    if (slash == std::string::npos || slash + 1 == path.size()) return false;
    if (folders_.count(Trim(path.substr(0, slash + 1))) == 0) return false;
    if (folders_.count(path) != 0) return false;
  }
  StringSink sink;
  // The fill runs with the mutex released, so it may call back into this object.
  bool ok = fill(sink);
  MutexLock lock(mutex_);
  // An injected failure comes after the fill has run and leaves any existing file untouched.
  if (!ok || failing_replace_.count(path) != 0) return false;
  File& file = files_[path];
  // An existing file keeps its executable mark, and only its content changes.
  file.content = std::move(sink.text);
  // The new file holds no lock: the old one's holders keep the old copy.
  locks_.erase(path);
  return true;
}

bool MemoryFiles::ReadFile(const std::string& path, ByteSink& sink) {
  std::string content;
  {
    MutexLock lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) return false;
    // The content is copied under the lock and handed to the sink after the lock is released.
    content = it->second.content;
  }
  return sink.Write(content);
}

bool MemoryFiles::Remove(const std::string& path) {
  MutexLock lock(mutex_);
  // Only removes files; folders and links at the path are left alone.
  return files_.erase(path) != 0;
}

bool MemoryFiles::MakeExecutable(const std::string& path) {
  MutexLock lock(mutex_);
  auto it = files_.find(path);
  if (it == files_.end()) return false;
  it->second.executable = true;
  return true;
}

bool MemoryFiles::WriteNewFile(const std::string& path, uint32_t mode, bool,
                               const Fill& fill) {
  // Fails when anything exists at the path, whether a file, a folder or a link.
  if (Exists(path) || !ReplaceFile(path, fill)) return false;
  MutexLock lock(mutex_);
  // Only the bit 0100 of mode is read, to set the executable mark.
  files_[path].executable = (mode & 0100) != 0;
  return true;
}

bool MemoryFiles::Rename(const std::string& from, const std::string& to) {
  MutexLock lock(mutex_);
  auto it = files_.find(from);
  // A path marked by FailReplace also fails as a rename target.
  if (it == files_.end() || failing_replace_.count(to) != 0) return false;
  size_t slash = to.find_last_of('/');
  if (slash == std::string::npos ||
      folders_.count(Trim(to.substr(0, slash + 1))) == 0) {
    return false;
  }
  // The moved file keeps its content and executable mark and overwrites any file at the target.
  // Locks recorded for from stay under from.
  File moved = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(moved);
  locks_.erase(to);
  return true;
}

bool MemoryFiles::SyncFolder(const std::string& path) { return IsFolder(path); }

bool MemoryFiles::SyncFileSystem(const std::string&) { return true; }

bool MemoryFiles::RemoveFolder(const std::string& path) {
  MutexLock lock(mutex_);
  const std::string folder = Trim(path);
  if (folders_.count(folder) == 0) return false;
  const std::string below = folder + "/";
  // The sets are sorted, so lower_bound on "folder/" finds the first key with that prefix if there
  // is one. For "/a", "/a/" sorts before "/ab", and the prefix test then ignores "/ab".
  auto file = files_.lower_bound(below);
  auto sub = folders_.lower_bound(below);
  if ((file != files_.end() && file->first.rfind(below, 0) == 0) ||
      (sub != folders_.end() && sub->rfind(below, 0) == 0)) {
    return false;
  }
  folders_.erase(folder);
  return true;
}

// Always succeeds, even when nothing is at the path. Adding the slash to the prefix keeps "/ab"
// when "/a" is removed.
bool MemoryFiles::RemoveTree(const std::string& path) {
  MutexLock lock(mutex_);
  const std::string top = Trim(path);
  const std::string below = top + "/";
  files_.erase(top);
  links_.erase(top);
  folders_.erase(top);
  std::erase_if(files_,
                [&](const auto& f) { return f.first.rfind(below, 0) == 0; });
  std::erase_if(folders_,
                [&](const std::string& f) { return f.rfind(below, 0) == 0; });
  std::erase_if(links_,
                [&](const std::string& f) { return f.rfind(below, 0) == 0; });
  return true;
}

std::vector<std::string> MemoryFiles::ListFolder(const std::string& path) {
  MutexLock lock(mutex_);
  // A missing folder lists as empty, just like an empty one.
  const std::string below = Trim(path) + "/";
  std::set<std::string> names;
  auto add = [&](const std::string& full) {
    if (full.rfind(below, 0) != 0) return;
    std::string rest = full.substr(below.size());
    // Keeps only the first part of each path below: folder "/a" with file "/a/b/c" and folder
    // "/a/d" lists "b" and "d", each only once.
    names.insert(rest.substr(0, rest.find('/')));
  };
  for (const auto& [file, unused] : files_) add(file);
  for (const std::string& folder : folders_) add(folder);
  for (const std::string& link : links_) add(link);
  // Drops the empty name that a key equal to below, or with a doubled slash, would give.
  names.erase("");
  return {names.begin(), names.end()};
}

}  // namespace corvane
