// InstallSwitch: the all-or-nothing step of an installation.
//
// A bundle is installed in two phases. First every new file is written
// into a staging folder inside the installation folder (same file system,
// so a rename moves it without copying) and made durable. Then the switch
// is recorded in a journal, and only then are the staged files renamed
// over the installed ones. The journal is the commit point:
//
//   <home>/.renovo-switch/new/<path>   staged files
//   <home>/.renovo-switch/folders      folders about to be made in <home>
//                                      (written before they are made)
//   <home>/.renovo-switch/journal      "renovo-switch 1", "version <v>",
//                                      one "file <path>" line per file,
//                                      "end"; written to journal.tmp,
//                                      flushed, then renamed into place
//
// A run ended at any point (kill, full disk, power loss) leaves either no
// journal (the staged files are thrown away and the folders made for them
// removed: the old installation stays) or a complete journal (each staged
// file still there is renamed into place: the new installation). Recover
// does that at the start of the next run, before anything else.
//
// Stateless apart from its references; used on the dialog thread.
#ifndef UPDATER_INSTALL_SWITCH_H_
#define UPDATER_INSTALL_SWITCH_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/api/files.h"

namespace corvane {

// The switch folder's name inside the installation folder; no bundle entry
// may lead into it.
inline constexpr char kSwitchFolderName[] = ".renovo-switch";

class InstallSwitch {
 public:
  InstallSwitch(Files& files, std::string home);

  // Where the staged copy of an entry path goes ("<home>/.renovo-switch/new/").
  std::string StagingFolder() const { return switch_ + "new/"; }

  // Removes what an earlier, abandoned attempt left and makes an empty
  // staging folder. False when it cannot be made.
  bool Begin();

  // Records, then makes, the folders (paths relative to <home>, without a
  // trailing '/') and their parents that do not exist yet. False (with
  // every folder made here removed again) when one cannot be made;
  // *failed_path then names it.
  bool MakeFolders(const std::vector<std::string>& folders,
                   std::string* failed_path);

  enum class CommitResult {
    kSwitched,     // every file is in place
    kNotRecorded,  // the journal could not be written: nothing switched
    kIncomplete,   // recorded, but a rename failed: Recover finishes it
  };
  // Writes the journal (the commit point), then renames every staged file
  // of `paths` (relative to <home>) into place and flushes the
  // installation folder. *failed_path names what failed.
  CommitResult Commit(const std::string& version,
                      const std::vector<std::string>& paths,
                      std::string* failed_path);

  // After a successful Commit: removes the journal and the switch folder.
  void Finish();

  // Undoes a switch that was not committed: removes the staged files and
  // the folders MakeFolders made (when empty).
  void Abandon();

  // What the start of a run found.
  struct Recovery {
    bool switched = false;  // a recorded switch was completed
    std::string version;    // its version (when switched)
  };
  // Completes a recorded switch or undoes an unrecorded one, then removes
  // the switch folder. Nothing happens when there is none.
  Recovery Recover();

 private:
  std::optional<std::vector<std::string>> ReadLines(const std::string& path);
  bool WriteLines(const std::string& path,
                  const std::vector<std::string>& lines);
  // Renames each staged file still present; false at the first failure.
  bool RenameStaged(const std::vector<std::string>& paths,
                    std::string* failed_path);
  void RemoveMadeFolders();

  Files& files_;
  std::string home_;    // ends with '/'
  std::string switch_;  // home_ + kSwitchFolderName + "/"
};

}  // namespace corvane

#endif  // UPDATER_INSTALL_SWITCH_H_
