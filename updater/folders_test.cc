/*
 * Tests Folders with in-memory files. It covers the own folder taken from the program path, a work
 * folder made once per Folders object in the temporary folder, and FindHome's search depth and
 * preference for the nearest marker.
 */
#include "updater/folders.h"

#include "gtest/gtest.h"
#include "platform/memory/files/memory_files.h"

namespace corvane {
namespace {

TEST(FoldersTest, OwnFolderIsTheProgramsFolder) {
  MemoryFiles files;
  Folders folders(files);
  files.SetProgramPath("/opt/corvane/bin/renovo");
  EXPECT_EQ(folders.OwnFolder(), "/opt/corvane/bin/");
  // An empty program path gives no own folder, and FindHome then has nowhere to start.
  files.SetProgramPath("");
  EXPECT_EQ(folders.OwnFolder(), "");
  EXPECT_EQ(folders.FindHome(), "");
}

TEST(FoldersTest, WorkFolderIsMadeOnceInTheTemporaryFolder) {
  MemoryFiles files;
  files.SetTempFolder("/home/user/tmp/");
  Folders folders(files);
  std::string work = folders.WorkFolder();
  EXPECT_EQ(work.rfind("/home/user/tmp/KYX", 0), 0u) << work;
  EXPECT_EQ(work.back(), '/');
  EXPECT_TRUE(files.IsFolder(work));
  EXPECT_EQ(folders.WorkFolder(), work);
  // Another process (another Folders) gets a folder of its own.
  Folders other(files);
  // Both names hold the same process id, so only the unique suffix tells them apart.
  EXPECT_NE(other.WorkFolder(), work);
}

TEST(FoldersTest, FindHomeSearchesTheOwnFolderAndFourAncestors) {
  // Counting from the program's folder f, the five folders searched are f, e, d, c and b; a marker
  // in a, the sixth, is not found.
  static const struct {
    const char* program;
    const char* marker_folder;  // nullptr: no marker anywhere
    const char* home;
  } kCases[] = {
      {"/a/b/c/d/e/f/renovo", "/a/b/c/d/e/f/", "/a/b/c/d/e/f/"},
      {"/a/b/c/d/e/f/renovo", "/a/b/c/d/e/", "/a/b/c/d/e/"},
      {"/a/b/c/d/e/f/renovo", "/a/b/", "/a/b/"},  // fourth ancestor
      {"/a/b/c/d/e/f/renovo", "/a/", ""},         // fifth: too far
      {"/a/b/renovo", "/a/", "/a/"},
      {"/a/b/renovo", "/", ""},  // the root is never searched
      {"/a/b/c/renovo", nullptr, ""},
  };
  for (const auto& c : kCases) {
    MemoryFiles files;
    files.SetProgramPath(c.program);
    if (c.marker_folder != nullptr) {
      files.AddFile(std::string(c.marker_folder) + kHomeMarker, "");
    }
    Folders folders(files);
    EXPECT_EQ(folders.FindHome(), c.home)
        << c.program << " marker in "
        << (c.marker_folder ? c.marker_folder : "-");
  }
}

TEST(FoldersTest, NearestMarkerWins) {
  MemoryFiles files;
  files.SetProgramPath("/opt/app/bin/renovo");
  files.AddFile("/opt/app/bin/dralo_lumeno.so", "");
  files.AddFile("/opt/app/dralo_lumeno.so", "");
  Folders folders(files);
  // Both the program's folder and its parent hold the marker; the search starts at the program's
  // folder and stops at the first hit.
  EXPECT_EQ(folders.FindHome(), "/opt/app/bin/");
}

}  // namespace
}  // namespace corvane
