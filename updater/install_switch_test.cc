#include "updater/install_switch.h"

#include "gtest/gtest.h"
#include "platform/memory/files/memory_files.h"

namespace corvane {
namespace {

constexpr char kHome[] = "/opt/app/";
constexpr char kSwitch[] = "/opt/app/.renovo-switch/";

class InstallSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.AddFile("/opt/app/a.so", "old a");
    files_.AddFile("/opt/app/b.so", "old b");
  }
  void Stage(const std::string& path, const std::string& content) {
    files_.AddFile(std::string(kSwitch) + "new/" + path, content);
  }
  std::string Get(const std::string& path) {
    return files_.Content(std::string(kHome) + path).value_or("<none>");
  }
  // Files below the installation folder, the switch folder included.
  std::vector<std::string> SwitchLeftovers() {
    std::vector<std::string> left;
    for (const std::string& path : files_.FilePaths()) {
      if (path.rfind(kSwitch, 0) == 0) left.push_back(path);
    }
    if (files_.IsFolder(kSwitch)) left.push_back(kSwitch);
    return left;
  }

  MemoryFiles files_;
  InstallSwitch switch_{files_, kHome};
};

TEST_F(InstallSwitchTest, ACommittedSwitchPutsEveryFileInPlace) {
  ASSERT_TRUE(switch_.Begin());
  Stage("a.so", "new a");
  Stage("sub/c.so", "new c");
  std::string failed;
  ASSERT_TRUE(switch_.MakeFolders({"sub"}, &failed));
  EXPECT_EQ(switch_.Commit("1.4.0.0", {"a.so", "sub/c.so"}, &failed),
            InstallSwitch::CommitResult::kSwitched);
  switch_.Finish();
  EXPECT_EQ(Get("a.so"), "new a");
  EXPECT_EQ(Get("b.so"), "old b");
  EXPECT_EQ(Get("sub/c.so"), "new c");
  EXPECT_TRUE(SwitchLeftovers().empty());
}

// A run that ended after the journal was written: the next start moves the
// files still staged and reports the recorded version.
TEST_F(InstallSwitchTest, RecoverFinishesARecordedSwitch) {
  files_.AddFile(std::string(kSwitch) + "journal",
                 "renovo-switch 1\nversion 1.4.0.0\nfile a.so\nfile b.so\n"
                 "end\n");
  files_.AddFile("/opt/app/a.so", "new a");  // already renamed
  Stage("b.so", "new b");
  InstallSwitch::Recovery recovery = switch_.Recover();
  EXPECT_TRUE(recovery.switched);
  EXPECT_EQ(recovery.version, "1.4.0.0");
  EXPECT_EQ(Get("a.so"), "new a");
  EXPECT_EQ(Get("b.so"), "new b");
  EXPECT_TRUE(SwitchLeftovers().empty());
}

// Before the journal (or with a torn one) nothing was switched: the staged
// files and the folders made for them go, the old files stay.
TEST_F(InstallSwitchTest, RecoverUndoesAnUnrecordedSwitch) {
  static const char* kJournals[] = {
      nullptr,                                            // none yet
      "renovo-switch 1\nversion 1.4.0.0\nfile a.so\n",    // no end line
      "renovo-switch 1\nversion 1.4.0.0\nfile a.so\nen",  // torn last line
  };
  for (const char* journal : kJournals) {
    SCOPED_TRACE(journal ? journal : "(none)");
    SetUp();
    Stage("a.so", "new a");
    Stage("sub/c.so", "new c");
    files_.AddFile(std::string(kSwitch) + "folders",
                   "renovo-folders 1\nfolder sub\nend\n");
    files_.CreateFolders("/opt/app/sub");
    if (journal) files_.AddFile(std::string(kSwitch) + "journal", journal);
    InstallSwitch::Recovery recovery = switch_.Recover();
    EXPECT_FALSE(recovery.switched);
    EXPECT_EQ(Get("a.so"), "old a");
    EXPECT_FALSE(files_.Exists("/opt/app/sub"));
    EXPECT_TRUE(SwitchLeftovers().empty());
  }
}

TEST_F(InstallSwitchTest, NothingToRecoverChangesNothing) {
  EXPECT_FALSE(switch_.Recover().switched);
  EXPECT_EQ(Get("a.so"), "old a");
}

// A folder that cannot be made (a file in the way) fails before the
// commit and the folders made so far are removed again.
TEST_F(InstallSwitchTest, AFolderThatCannotBeMadeUndoesTheOthers) {
  ASSERT_TRUE(switch_.Begin());
  files_.AddFile("/opt/app/blocked", "a file");
  std::string failed;
  EXPECT_FALSE(switch_.MakeFolders({"fresh/deeper", "blocked/x"}, &failed));
  EXPECT_EQ(failed, "blocked");
  EXPECT_FALSE(files_.Exists("/opt/app/fresh"));
  switch_.Abandon();
  EXPECT_TRUE(SwitchLeftovers().empty());
  EXPECT_EQ(Get("blocked"), "a file");
}

// A rename that fails after the commit leaves the journal; the next start
// finishes the switch.
TEST_F(InstallSwitchTest, ARenameFailureAfterTheCommitIsFinishedLater) {
  ASSERT_TRUE(switch_.Begin());
  Stage("a.so", "new a");
  Stage("b.so", "new b");
  files_.FailReplace("/opt/app/b.so");
  std::string failed;
  EXPECT_EQ(switch_.Commit("1.4.0.0", {"a.so", "b.so"}, &failed),
            InstallSwitch::CommitResult::kIncomplete);
  EXPECT_EQ(failed, "b.so");
  EXPECT_TRUE(files_.Exists(std::string(kSwitch) + "journal"));
  EXPECT_FALSE(switch_.Recover().switched);  // still failing: kept
  EXPECT_TRUE(files_.Exists(std::string(kSwitch) + "journal"));
}

}  // namespace
}  // namespace corvane
