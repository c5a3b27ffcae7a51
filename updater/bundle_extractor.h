// BundleExtractor: installs a ZIP bundle over the installation folder,
// entry by entry, after the browser has been ended.
//
// Before anything is written the whole archive is checked: an entry whose
// path would leave the installation folder (also through a link that
// already exists inside it), a link or device entry, more than max_entries
// entries or more than max_total_size bytes in all refuse the bundle.
//
// An existing file that another process holds locked is waited for: 800 ms
// pauses, at most five for the whole archive (the count is shared by all
// files); a file still locked then fails the installation with nothing
// changed. A locked file on the short skip list stays old instead; an
// existing widget description is never overwritten.
//
// The installation is all or nothing (install_switch.h): every new file is
// staged and flushed first, then the switch is recorded and the staged
// files renamed into place. A file gets the execute rights (owner, group,
// other) its entry records, never set-id bits; an entry without Unix
// attributes keeps the old file's owner execute right.
//
// Owned by the run; used on the dialog thread (ExtractBundle blocks it).
#ifndef UPDATER_BUNDLE_EXTRACTOR_H_
#define UPDATER_BUNDLE_EXTRACTOR_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/api/files.h"
#include "platform/api/zip_archive.h"
#include "updater/folders.h"
#include "updater/install_view.h"
#include "updater/sleeper.h"

namespace corvane {

// Result codes of an extraction.
inline constexpr int kResultExtracted = 0;
inline constexpr int kResultNoBundle = 10;
inline constexpr int kResultNoHome = 11;
inline constexpr int kResultLocked = 12;
inline constexpr int kResultExtracting = 20000;  // + passes through the loop

// The file a companion component leaves below the installation folder; it
// is removed after every completed extraction.
inline constexpr char kCompanionResultFile[] = "system/vemmo/result.xml";

inline constexpr int kLockedRetries = 5;
inline constexpr int64_t kLockedPauseMs = 800;

struct ExtractLimits {
  uint64_t max_entries = 100000;
  uint64_t max_total_size = uint64_t{2} << 30;  // 2 GiB
};

class BundleExtractor {
 public:
  BundleExtractor(Files& files, ZipOpener& zips, Sleeper& sleeper,
                  Folders& folders, InstallView& view,
                  ExtractLimits limits = {});

  // Installs WorkFolder + bundle_name into FindHome(); version is recorded
  // in the switch's journal (so a switch the next run completes is known
  // by its version). True when every entry is in place; then
  // run->result_code is 0. On false the installation is unchanged (or, for
  // a switch recorded but not completed, finished by the next run's
  // InstallSwitch::Recover):
  //   10  the bundle file is missing (or bundle_name is no plain file name)
  //   11  no installation folder was found
  //   12  a file stayed locked; last_error "Extract Fail:<path>"
  //   unchanged, with last_error "bundle_unreadable", "bundle_unsafe_entry:
  //       <path>" or "bundle_too_large": the archive cannot be read or is
  //       refused before anything was written
  //   20001 and up: an entry could not be staged or switched (a full disk,
  //       say); last_error "Extract Fail:<path>"
  // Sets last_event "_Skip_Extract" when a locked skippable file stayed old.
  bool ExtractBundle(const std::u16string& bundle_name, RunRecord* run,
                     const std::string& version = {});

 private:
  // Checks every entry before anything is written; sets last_error.
  bool CheckArchive(ZipArchive& archive, uint64_t count,
                    const std::string& home, RunRecord* run);
  // True when no folder of the entry's path below home is a link.
  bool FoldersStayInside(const ZipEntryInfo& info, const std::string& home);
  // Decides which entries are installed, waiting for locked files. False
  // when a file stays locked (or a file entry meets a folder).
  bool PlanEntries(ZipArchive& archive, uint64_t count, const std::string& home,
                   std::vector<ZipEntryInfo>* files,
                   std::vector<uint64_t>* indices,
                   std::vector<std::string>* folders, RunRecord* run);
  bool StageEntry(ZipArchive& archive, uint64_t index, const ZipEntryInfo& info,
                  const std::string& home, const std::string& staging);
  bool EnsureFolder(const std::string& folder);

  Files& files_;
  ZipOpener& zips_;
  Sleeper& sleeper_;
  Folders& folders_;
  InstallView& view_;
  ExtractLimits limits_;
  std::set<std::string> made_folders_;     // during one extraction
  std::set<std::string> checked_folders_;  // during one check
};

}  // namespace corvane

#endif  // UPDATER_BUNDLE_EXTRACTOR_H_
