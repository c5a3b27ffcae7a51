/*
 * Carries out an installation switch in stages kept in files under the switch folder. Begin clears
 * an uncommitted attempt and makes the staging folder, MakeFolders records and then makes missing
 * folders, Commit writes the journal and renames staged files into place, and Finish or Abandon
 * removes the switch folder. Recover runs at the next start and completes or undoes what it finds.
 * Every record file is written to a temporary name, made durable and renamed, and ReadLines
 * rejects any text that lacks a final newline or the "end" line, so a torn record counts as
 * absent.
 */
#include "updater/install_switch.h"

#include <algorithm>
#include <set>

namespace corvane {
namespace {

constexpr char kJournalHeader[] = "renovo-switch 1";
constexpr char kFoldersHeader[] = "renovo-folders 1";
constexpr char kEnd[] = "end";
constexpr char kJournal[] = "journal";
constexpr char kFolders[] = "folders";

// Refuses any write that would take the collected text past 64 MiB, so reading an oversized record
// cannot grow the string without bound.
class TextSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    if (text.size() + bytes.size() > kMaxRecord) return false;
    text.append(bytes);
    return true;
  }
  static constexpr size_t kMaxRecord = 64 * 1024 * 1024;
  std::string text;
};

// The value after "<key> " of a line, or nullopt.
std::optional<std::string> ValueOf(const std::string& line,
                                   std::string_view key) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
      line[key.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(key.size() + 1);
}

}  // namespace

InstallSwitch::InstallSwitch(Files& files, std::string home)
    : files_(files), home_(std::move(home)) {
  // Keeps home_ ending in '/' so that home_ + part forms a path; an empty home becomes "/".
  if (home_.empty() || home_.back() != '/') home_ += '/';
  switch_ = home_ + kSwitchFolderName + "/";
}

bool InstallSwitch::Begin() {
  // A journal means a committed switch. Starting over here would throw away its staged files, so
  // the caller must run Recover first.
  if (files_.Exists(switch_ + kJournal)) return false;  // Recover first
  // A switch folder without a journal is an uncommitted attempt, removed together with the folders
  // it recorded.
  if (files_.Exists(switch_)) Abandon();
  return files_.CreateFolders(StagingFolder());
}

bool InstallSwitch::MakeFolders(const std::vector<std::string>& folders,
                                std::string* failed_path) {
  // Missing folders, each after its parents.
  std::vector<std::string> missing;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    // Walks each prefix ending before a slash, then the whole path. For example, "fresh/deeper"
    // yields "fresh", then "fresh/deeper", so parents are listed before children. `seen` drops
    // repeats shared by several entries, and an empty prefix (a leading '/') is skipped.
    for (size_t slash = folder.find('/');;
         slash = folder.find('/', slash + 1)) {
      std::string part = folder.substr(0, slash);
      if (!part.empty() && seen.insert(part).second &&
          !files_.IsFolder(home_ + part)) {
        missing.push_back(part);
      }
      if (slash == std::string::npos) break;
    }
  }
  // Nothing missing: no folders record is written.
  if (missing.empty()) return true;
  std::vector<std::string> lines{kFoldersHeader};
  for (const std::string& folder : missing) lines.push_back("folder " + folder);
  lines.push_back(kEnd);
  // The record is made durable before any folder exists, so a run ended midway still lets
  // RemoveMadeFolders find them.
  if (!WriteLines(switch_ + kFolders, lines)) {
    *failed_path = kSwitchFolderName;
    return false;
  }
  for (const std::string& folder : missing) {
    if (!files_.CreateFolders(home_ + folder)) {
      *failed_path = folder;
      // Removes the listed folders, then the record itself, so a later Abandon does not act on the
      // list again.
      RemoveMadeFolders();
      files_.Remove(switch_ + kFolders);
      return false;
    }
  }
  return true;
}

InstallSwitch::CommitResult InstallSwitch::Commit(
    const std::string& version, const std::vector<std::string>& paths,
    std::string* failed_path) {
  std::vector<std::string> lines{kJournalHeader, "version " + version};
  for (const std::string& path : paths) lines.push_back("file " + path);
  lines.push_back(kEnd);
  // No durable journal means nothing was renamed yet, and the old installation is still complete.
  if (!WriteLines(switch_ + kJournal, lines)) {
    *failed_path = kSwitchFolderName;
    return CommitResult::kNotRecorded;
  }
  // The journal is already durable, so a failed rename leaves it for Recover instead of undoing
  // anything.
  if (!RenameStaged(paths, failed_path)) return CommitResult::kIncomplete;
  files_.SyncFileSystem(home_);
  return CommitResult::kSwitched;
}

void InstallSwitch::Finish() {
  // The journal goes, and that removal is synced, before the rest of the tree. A run ended during
  // RemoveTree then leaves only an uncommitted folder, which Recover abandons.
  files_.Remove(switch_ + kJournal);
  files_.SyncFolder(switch_);
  files_.RemoveTree(switch_);
  files_.SyncFolder(home_);
}

void InstallSwitch::Abandon() {
  RemoveMadeFolders();
  files_.RemoveTree(switch_);
  files_.SyncFolder(home_);
}

InstallSwitch::Recovery InstallSwitch::Recover() {
  Recovery recovery;
  // No switch folder: switched stays false and version stays empty.
  if (!files_.Exists(switch_)) return recovery;
  std::optional<std::vector<std::string>> journal =
      ReadLines(switch_ + kJournal);
  // A missing or torn journal, or one with another header, counts as uncommitted. front() is valid
  // because ReadLines returns at least two lines.
  if (!journal || journal->front() != kJournalHeader) {
    Abandon();
    return recovery;
  }
  std::vector<std::string> paths;
  // The header and "end" lines match neither key. A repeated "version" line leaves the last one.
  for (const std::string& line : *journal) {
    if (auto version = ValueOf(line, "version")) recovery.version = *version;
    if (auto path = ValueOf(line, "file")) paths.push_back(*path);
  }
  std::string failed;
  // The journal and staged files stay for the next run. recovery.version is already filled even
  // though switched stays false.
  if (!RenameStaged(paths, &failed)) return recovery;  // tried again next run
  files_.SyncFileSystem(home_);
  recovery.switched = true;
  Finish();
  return recovery;
}

std::optional<std::vector<std::string>> InstallSwitch::ReadLines(
    const std::string& path) {
  TextSink sink;
  if (!files_.ReadFile(path, sink)) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  // Each line must end with '\n'. For example, "a\nen" yields "a", then find returns npos and the
  // whole read fails.
  while (start < sink.text.size()) {
    size_t end = sink.text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;  // a torn last line
    lines.push_back(sink.text.substr(start, end - start));
    start = end + 1;
  }
  // Needs at least a header and the "end" line; anything shorter or unterminated is treated as no
  // record.
  if (lines.size() < 2 || lines.back() != kEnd) return std::nullopt;
  return lines;
}

bool InstallSwitch::WriteLines(const std::string& path,
                               const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // Writing beside the target and renaming means the path holds either its old text or the
  // complete new text. The earlier Remove clears a leftover temp file from an interrupted write.
  const std::string temp = path + ".tmp";
  files_.Remove(temp);
  const bool written =
      files_.WriteNewFile(temp, 0600, /*durable=*/true,
                          [&](ByteSink& sink) { return sink.Write(text); });
  if (!written || !files_.Rename(temp, path)) {
    files_.Remove(temp);
    return false;
  }
  // Syncs the folder so the rename itself survives a power loss; the whole write fails if this
  // sync fails.
  return files_.SyncFolder(switch_);
}

bool InstallSwitch::RenameStaged(const std::vector<std::string>& paths,
                                 std::string* failed_path) {
  for (const std::string& path : paths) {
    const std::string staged = StagingFolder() + path;
    // Skipping files already moved makes the loop repeatable. For example, a Recover after a.so
    // was renamed moves only b.so.
    if (!files_.Exists(staged)) continue;  // already in place
    if (!files_.Rename(staged, home_ + path)) {
      *failed_path = path;
      return false;
    }
  }
  return true;
}

void InstallSwitch::RemoveMadeFolders() {
  std::optional<std::vector<std::string>> lines = ReadLines(switch_ + kFolders);
  // A missing, torn or foreign record removes nothing.
  if (!lines || lines->front() != kFoldersHeader) return;
  // Children before parents; a folder that is not empty stays.
  for (auto it = lines->rbegin(); it != lines->rend(); ++it) {
    if (auto folder = ValueOf(*it, "folder")) {
      files_.RemoveFolder(home_ + *folder);
    }
  }
}

}  // namespace corvane
