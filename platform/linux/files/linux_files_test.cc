/*
 * Exercises LinuxFiles against the real file system. Each fixture test works in a fresh folder
 * from MakeUniqueFolder under TempFolder, which TearDown removes. Names lists what is left there,
 * so a test can show that no temporary file remains. ReadAll and WriteText use standard streams,
 * so the checks do not rest on the code under test.
 */
#include "platform/linux/files/linux_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// A missing file reads as "" because the stream fails.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class LinuxFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = files_.MakeUniqueFolder(files_.TempFolder(), "files_test");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator has no set order, so the names are sorted for exact comparison.
    std::sort(names.begin(), names.end());
    return names;
  }

  LinuxFiles files_;
  std::string root_;
};

TEST_F(LinuxFilesTest, UniqueFolderIsOwnerOnlyAndCarriesThePrefix) {
  struct stat st;
  ASSERT_EQ(stat(root_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(root_.back(), '/');
  EXPECT_NE(root_.find("/files_test"), std::string::npos);
  std::string second = files_.MakeUniqueFolder(root_, "KYX");
  EXPECT_NE(second, root_);
  EXPECT_TRUE(files_.IsFolder(second));
  // A missing parent makes mkdtemp fail, giving "".
  EXPECT_EQ(files_.MakeUniqueFolder(root_ + "missing/", "KYX"), "");
}

TEST_F(LinuxFilesTest, ProbeTellsFreeMissingLockedAndDenied) {
  std::string file = root_ + "vey_lumeno.so";
  EXPECT_EQ(files_.ProbeWrite(file), WriteProbe::kMissing);
  WriteText(file, "library");
  EXPECT_EQ(files_.ProbeWrite(file), WriteProbe::kFree);
  {
    // flock locks belong to the open file, so a second open of the same
    // file in this process conflicts like another process would.
    int holder = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // Even a shared lock conflicts with the probe's exclusive request.
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    EXPECT_EQ(files_.ProbeWrite(file), WriteProbe::kLocked);
    close(holder);
  }
  EXPECT_EQ(files_.ProbeWrite(file), WriteProbe::kFree);
  // Opening a folder for writing fails with EISDIR, which is reported as kDenied.
  EXPECT_EQ(files_.ProbeWrite(root_), WriteProbe::kDenied);
  // The probe neither created nor truncated anything.
  EXPECT_EQ(ReadAll(file), "library");
}

// A running program cannot be opened for writing, yet a new file renamed
// over it replaces it: the updater can update itself.
TEST_F(LinuxFilesTest, RunningProgramProbesFreeAndIsReplaced) {
  const std::string program = root_ + "running";
  // A private copy of cat gives the test a running executable it may replace.
  std::filesystem::copy_file("/bin/cat", program);
  // input keeps cat blocked on stdin. exec_done is close-on-exec, so the child's write end closes
  // when its exec succeeds.
  int input[2], exec_done[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(exec_done, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // cat waits on its input, which the parent holds open.
    dup2(input[0], 0);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  // The parent's own write end must be closed, or the read below would never see end of file.
  close(exec_done[1]);
  // The exec closed the child's copy of exec_done: end of file here.
  char byte;
  // If exec fails, _exit closes the end as well; the ETXTBSY check below then fails instead.
  ASSERT_EQ(read(exec_done[0], &byte, 1), 0);
  close(exec_done[0]);
  ASSERT_LT(open(program.c_str(), O_WRONLY | O_CLOEXEC), 0);
  EXPECT_EQ(errno, ETXTBSY);

  EXPECT_EQ(files_.ProbeWrite(program), WriteProbe::kFree);
  // ReplaceFile renames over the busy file, which the system allows although writing to it is
  // refused.
  EXPECT_TRUE(files_.ReplaceFile(
      program, [](ByteSink& sink) { return sink.Write("new"); }));
  EXPECT_EQ(ReadAll(program), "new");
  // Closing input gives cat end of file, and a clean exit shows the old program kept running
  // unharmed.
  close(input[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LinuxFilesTest, ReplaceKeepsTheOldContentWholeForAnOpenReader) {
  std::string file = root_ + "lib.so";
  WriteText(file, "old content");
  int reader = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(files_.ReplaceFile(file, [](ByteSink& sink) {
    return sink.Write("new ") && sink.Write("content, longer");
  }));
  EXPECT_EQ(ReadAll(file), "new content, longer");
  char buffer[64] = {};
  // The reader opened before the replace still reads the old bytes at offset 0, because the rename
  // swaps the folder entry, not the open file.
  ssize_t n = pread(reader, buffer, sizeof(buffer), 0);
  close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "old content");
  // Only lib.so remains; no hidden temporary is left.
  EXPECT_EQ(Names(), std::vector<std::string>{"lib.so"});
}

TEST_F(LinuxFilesTest, AbandonedReplaceLeavesTheOldFileAndNoTemporary) {
  std::string file = root_ + "data.bin";
  WriteText(file, "kept");
  EXPECT_FALSE(files_.ReplaceFile(file, [](ByteSink& sink) {
    // The fill writes and then returns false: the replace must fail, keep "kept", and remove its
    // temporary.
    sink.Write("partial");
    return false;
  }));
  EXPECT_EQ(ReadAll(file), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"});
  // The parent folder is missing, so the temporary cannot be created.
  EXPECT_FALSE(files_.ReplaceFile(root_ + "no/such/folder/x",
                                  [](ByteSink&) { return true; }));
}

TEST_F(LinuxFilesTest, ReplaceKeepsTheExecuteRightAndReplacesALinkItself) {
  std::string tool = root_ + "tool";
  WriteText(tool, "v1");
  ASSERT_TRUE(files_.MakeExecutable(tool));
  ASSERT_TRUE(
      files_.ReplaceFile(tool, [](ByteSink& s) { return s.Write("v2"); }));
  struct stat st;
  ASSERT_EQ(stat(tool.c_str(), &st), 0);
  // ReplaceFile saw owner-execute on the old file, so the new file gets 0755.
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  std::string target = root_ + "target";
  std::string link = root_ + "link";
  WriteText(target, "outside");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_TRUE(files_.IsLink(link));
  EXPECT_FALSE(files_.IsLink(target));
  ASSERT_TRUE(
      files_.ReplaceFile(link, [](ByteSink& s) { return s.Write("in"); }));
  // The link's target is untouched; the link itself became a regular 0644 file.
  EXPECT_EQ(ReadAll(target), "outside");
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(LinuxFilesTest, LargeContentArrivesWhole) {
  std::string file = root_ + "big";
  std::string piece(70000, 'x');
  for (size_t i = 0; i < piece.size(); ++i)
    piece[i] = static_cast<char>(i % 251);
  ASSERT_TRUE(files_.ReplaceFile(file, [&](ByteSink& sink) {
    // The pieces run from 10 to 63010 bytes and total 315100, which passes 256 KiB and forces a
    // flush midway. The 600000-byte piece then goes out directly.
    for (int i = 0; i < 10; ++i) {
      if (!sink.Write(std::string_view(piece).substr(0, 10 + i * 7000))) {
        return false;
      }
    }
    return sink.Write(std::string(600000, 'y'));
  }));
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += piece.substr(0, 10 + i * 7000);
  expected += std::string(600000, 'y');
  EXPECT_EQ(ReadAll(file), expected);

  class Collect : public ByteSink {
   public:
    // Appends every chunk ReadFile hands over.
    bool Write(std::string_view bytes) override {
      text.append(bytes);
      return true;
    }
    std::string text;
  } collected;
  EXPECT_TRUE(files_.ReadFile(file, collected));
  EXPECT_EQ(collected.text, expected);
  // A missing file makes ReadFile return false.
  EXPECT_FALSE(files_.ReadFile(root_ + "missing", collected));
}

TEST_F(LinuxFilesTest, FoldersExistenceAndRemoval) {
  std::string deep = root_ + "a/b/c";
  EXPECT_FALSE(files_.Exists(deep));
  EXPECT_TRUE(files_.CreateFolders(deep));
  // A trailing slash still succeeds on existing folders.
  EXPECT_TRUE(files_.CreateFolders(deep + "/"));
  EXPECT_TRUE(files_.IsFolder(deep));
  std::string file = deep + "/f";
  WriteText(file, "x");
  EXPECT_TRUE(files_.Exists(file));
  EXPECT_FALSE(files_.IsFolder(file));
  // Folders cannot be created below a regular file.
  EXPECT_FALSE(files_.CreateFolders(file + "/g"));
  EXPECT_TRUE(files_.Remove(file));
  // The second unlink fails because the file is already gone.
  EXPECT_FALSE(files_.Remove(file));
  EXPECT_FALSE(files_.Exists(file));
}

TEST(LinuxFilesProgramTest, ProgramPathNamesThisTest) {
  LinuxFiles files;
  // ProgramPath resolves /proc/self/exe, so it should name this test binary by absolute path.
  std::string path = files.ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("linux_files_test"), std::string::npos);
}

}  // namespace
}  // namespace corvane
