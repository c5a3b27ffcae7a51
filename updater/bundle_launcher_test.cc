/*
 * Checks RunBundleProgram with in-memory files and fake processes: a downloaded program is made
 * executable and launched, and each failure launches nothing.
 */
#include "updater/bundle_launcher.h"

#include "gtest/gtest.h"
#include "platform/memory/files/memory_files.h"
#include "platform/memory/processes/fake_processes.h"
#include "updater/install_test_support.h"

namespace corvane {
namespace {

class BundleLauncherTest : public ::testing::Test {
 protected:
  bool Run(const std::u16string& name) {
    return RunBundleProgram(name, files_, processes_, folders_, view_);
  }

  MemoryFiles files_;
  FakeProcesses processes_;
  Folders folders_{files_};
  RecordingView view_;
};

TEST_F(BundleLauncherTest, StartsTheDownloadedProgramMadeExecutable) {
  std::string program = folders_.WorkFolder() + "setup.exe";
  files_.AddFile(program, "program");
  EXPECT_TRUE(Run(u"setup.exe"));
  EXPECT_TRUE(files_.IsExecutable(program));
  EXPECT_EQ(processes_.Launched(), std::vector<std::string>{program});
  EXPECT_EQ(view_.shown, (std::vector<RecordingView::Status>{{"[12]", -1}}));
}

TEST_F(BundleLauncherTest, FailuresStartNothing) {
  std::string program = folders_.WorkFolder() + "setup.exe";
  EXPECT_FALSE(Run(u"setup.exe"));  // not downloaded
  files_.AddFile(program, "program");
  // The file exists one level above the work folder, so only the name check refuses it.
  files_.AddFile(folders_.WorkFolder() + "../evil", "program");
  EXPECT_FALSE(Run(u"../evil"));
  EXPECT_FALSE(Run(u""));
  // With launching made to fail, the fake records nothing, so the list stays empty across all four
  // failures.
  processes_.FailLaunch(true);
  EXPECT_FALSE(Run(u"setup.exe"));
  EXPECT_EQ(processes_.Launched(), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane
