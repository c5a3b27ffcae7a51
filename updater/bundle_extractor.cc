/*
 * Installs a downloaded ZIP bundle into the home folder in three passes. CheckArchive reads every
 * entry first and refuses unsafe paths, links, too many entries or too many bytes. PlanEntries
 * decides for each entry whether it is installed, skipped or waited for while locked.
 * ExtractBundle then stages the planned files through InstallSwitch, syncs them, creates the
 * folders and commits the switch. made_folders_ and checked_folders_ are caches cleared at the
 * start of their pass.
 */
#include "updater/bundle_extractor.h"

#include <algorithm>

#include "core/text/text_convert.h"
#include "updater/bundle_entry.h"
#include "updater/install_switch.h"

namespace corvane {

BundleExtractor::BundleExtractor(Files& files, ZipOpener& zips,
                                 Sleeper& sleeper, Folders& folders,
                                 InstallView& view, ExtractLimits limits)
    : files_(files),
      zips_(zips),
      sleeper_(sleeper),
      folders_(folders),
      view_(view),
      limits_(limits) {}

bool BundleExtractor::ExtractBundle(const std::u16string& bundle_name,
                                    RunRecord* run,
                                    const std::string& version) {
  view_.SetStatusText(view_.Text(kTextInstalling));

  std::string name = ToUtf8(bundle_name);
  std::string work = folders_.WorkFolder();
  std::string bundle = work + name;
  // IsPlainFileName keeps bundle_name inside the work folder: "../x.zip" gives kResultNoBundle.
  if (work.empty() || !IsPlainFileName(name) || !files_.Exists(bundle)) {
    run->result_code = kResultNoBundle;
    return false;
  }
  std::string home = folders_.FindHome();
  if (home.empty()) {
    run->result_code = kResultNoHome;
    return false;
  }

  std::unique_ptr<ZipArchive> archive = zips_.Open(bundle, nullptr);
  if (archive == nullptr) {
    run->last_error = "bundle_unreadable";
    return false;
  }
  uint64_t count = archive->EntryCount();
  if (!CheckArchive(*archive, count, home, run)) return false;

  // From here result_code counts planned entries above 20000; the saved value returns once the
  // switch completes.
  const int saved = run->result_code;
  run->result_code = kResultExtracting;
  std::vector<ZipEntryInfo> files;
  std::vector<uint64_t> indices;
  std::vector<std::string> folders;
  if (!PlanEntries(*archive, count, home, &files, &indices, &folders, run)) {
    return false;
  }

  InstallSwitch install(files_, home);
  // Each failure after Begin abandons the staged files, so the installation stays as it was.
  auto fail = [&](const std::string& path) {
    install.Abandon();
    run->last_error = "Extract Fail:" + path;
    return false;
  };
  if (!install.Begin()) {
    // A recorded switch the start could not finish stays as it is.
    run->last_error = std::string("Extract Fail:") + kSwitchFolderName;
    return false;
  }
  const std::string staging = install.StagingFolder();
  made_folders_.clear();
  std::vector<std::string> paths;
  for (size_t i = 0; i < files.size(); ++i) {
    const ZipEntryInfo& info = files[i];
    // Progress runs from 50 towards 100: with 6 files, i = 3 gives 50 - (0.5 × -50) = 75.
    int position =
        50 - static_cast<int>(static_cast<double>(i) /
                              static_cast<double>(files.size()) * -50.0);
    view_.SetStatus(
        view_.Text(kTextExtractingFile) + ToWide(EntryFileName(info.name)),
        position);
    if (!StageEntry(*archive, indices[i], info, home, staging)) {
      return fail(info.name);
    }
    paths.push_back(info.name);
    size_t slash = info.name.find_last_of('/');
    // Each staged file's parent joins the folder entries, so MakeFolders gets every folder the new
    // files need.
    if (slash != std::string::npos)
      folders.push_back(info.name.substr(0, slash));
  }
  archive.reset();
  // Every staged byte is on the disk before the switch is recorded.
  if (!files_.SyncFileSystem(staging)) return fail(kSwitchFolderName);
  std::string failed;
  if (!install.MakeFolders(folders, &failed)) return fail(failed);
  switch (install.Commit(version, paths, &failed)) {
    case InstallSwitch::CommitResult::kSwitched:
      break;
    case InstallSwitch::CommitResult::kNotRecorded:
      return fail(failed);
    // No Abandon here: the recorded switch must stay for the next start to finish.
    case InstallSwitch::CommitResult::kIncomplete:
      // Recorded: the next start of the updater finishes the switch.
      run->last_error = "Extract Fail:" + failed;
      return false;
  }
  install.Finish();
  run->result_code = saved;

  std::string companion = home + kCompanionResultFile;
  if (files_.Exists(companion)) files_.Remove(companion);
  run->result_code = kResultExtracted;
  return true;
}

bool BundleExtractor::PlanEntries(ZipArchive& archive, uint64_t count,
                                  const std::string& home,
                                  std::vector<ZipEntryInfo>* files,
                                  std::vector<uint64_t>* indices,
                                  std::vector<std::string>* folders,
                                  RunRecord* run) {
  int retries = 0;
  uint64_t index = 0;
  while (index < count) {
    // One step per pass; a retry takes it back, so a planning failure shows 20000 plus the entries
    // handled.
    run->result_code += 1;
    ZipEntryInfo info;
    if (!archive.GetEntry(index, &info)) {
      run->last_error = "bundle_unreadable";
      return false;
    }
    std::string name = info.name;
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (info.kind == ZipEntryKind::kFolder) {
      if (!name.empty()) folders->push_back(name);
      ++index;
      continue;
    }
    std::string target = home + info.name;
    // A file entry cannot replace an existing folder, so extraction stops before anything is
    // written.
    if (files_.IsFolder(target)) {
      run->last_error = "Extract Fail:" + info.name;
      return false;
    }
    if (files_.Exists(target)) {
      WriteProbe probe = files_.ProbeWrite(target);
      if (probe == WriteProbe::kLocked || probe == WriteProbe::kDenied) {
        if (IsSkippableWhenLocked(info.name)) {
          run->last_event = "_Skip_Extract";
          ++index;
          continue;
        }
        // retries is shared by all entries: five 800 ms pauses in total, and the sixth lock fails
        // with kResultLocked.
        if (++retries > kLockedRetries) {
          run->result_code = kResultLocked;
          run->last_error = "Extract Fail:" + info.name;
          return false;
        }
        sleeper_.SleepMs(kLockedPauseMs);
        run->result_code -= 1;
        continue;  // the same entry again
      }
      // Only an existing, unlocked widget description is skipped; a new one is installed.
      if (IsWidgetDescription(info.name)) {
        ++index;
        continue;
      }
    }
    files->push_back(info);
    indices->push_back(index);
    ++index;
  }
  return true;
}

bool BundleExtractor::CheckArchive(ZipArchive& archive, uint64_t count,
                                   const std::string& home, RunRecord* run) {
  checked_folders_.clear();
  if (count > limits_.max_entries) {
    run->last_error = "bundle_too_large";
    return false;
  }
  uint64_t total = 0;
  for (uint64_t index = 0; index < count; ++index) {
    ZipEntryInfo info;
    if (!archive.GetEntry(index, &info)) {
      run->last_error = "bundle_unreadable";
      return false;
    }
    // A line break would break the switch's journal; the switch folder is
    // the updater's own.
    const std::string_view top =
        std::string_view(info.name).substr(0, info.name.find('/'));
    bool safe = IsSafeEntryPath(info.name) &&
                info.name.find_first_of("\r\n") == std::string::npos &&
                top != kSwitchFolderName;
    switch (info.kind) {
      case ZipEntryKind::kFile:
      case ZipEntryKind::kFolder:
        break;
      case ZipEntryKind::kSymlink:
      case ZipEntryKind::kOther:
        safe = false;
        break;
    }
    if (!safe || !FoldersStayInside(info, home)) {
      run->last_error = "bundle_unsafe_entry:" + info.name;
      return false;
    }
    // Written as a subtraction because total never exceeds max_total_size, so nothing wraps: with
    // 10 bytes left, an 11-byte entry is refused.
    if (info.size > limits_.max_total_size - total) {
      run->last_error = "bundle_too_large";
      return false;
    }
    total += info.size;
  }
  return true;
}

bool BundleExtractor::FoldersStayInside(const ZipEntryInfo& info,
                                        const std::string& home) {
  // A file's own name may be a link: the new file replaces the link. Every
  // folder above it (and a folder entry itself) must be a real folder.
  std::string_view name = info.name;
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  // For a file the last '/' ends the folder part; a folder entry also checks its own path. For
  // "a/b/c.txt", end is 3, and "a" then "a/b" are checked.
  size_t end =
      info.kind == ZipEntryKind::kFolder ? name.size() : name.find_last_of('/');
  if (end == std::string_view::npos) return true;
  for (size_t slash = name.find('/');; slash = name.find('/', slash + 1)) {
    size_t stop = std::min(slash, end);
    std::string folder = home + std::string(name.substr(0, stop));
    // Each folder is asked once per check; a cached one already passed, since any link ends the
    // check.
    if (checked_folders_.insert(folder).second && files_.IsLink(folder)) {
      return false;
    }
    if (slash == std::string_view::npos || slash >= end) break;
  }
  return true;
}

bool BundleExtractor::StageEntry(ZipArchive& archive, uint64_t index,
                                 const ZipEntryInfo& info,
                                 const std::string& home,
                                 const std::string& staging) {
  std::string staged = staging + info.name;
  size_t slash = staged.find_last_of('/');
  if (!EnsureFolder(staged.substr(0, slash + 1))) return false;
  // The entry's execute rights; never set-id. Without Unix attributes the
  // old file's owner execute right stays.
  uint32_t mode = 0644;
  if (info.unix_mode != 0) {
    // Only the execute bits are taken: unix_mode 04755 gives 0644 | 0111 = 0755, without set-uid.
    mode |= info.unix_mode & 0111;
  } else if (files_.IsExecutable(home + info.name)) {
    mode = 0755;
  }
  // The entry streams straight into the staged file, which is not synced alone; the one
  // SyncFileSystem over staging follows the loop.
  return files_.WriteNewFile(
      staged, mode, /*durable=*/false,
      [&](ByteSink& sink) { return archive.ReadEntry(index, sink); });
}

bool BundleExtractor::EnsureFolder(const std::string& folder) {
  std::string key = folder;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  if (made_folders_.count(key) != 0) return true;
  if (!files_.CreateFolders(key)) return false;
  made_folders_.insert(key);
  return true;
}

}  // namespace corvane
