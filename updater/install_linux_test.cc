// Browser shutdown and program launch against real processes: a child of
// this test stands in for the browser, holding the sign-in library locked
// the way the browser host does.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gtest/gtest.h"
#include "platform/linux/files/linux_files.h"
#include "platform/linux/processes/linux_processes.h"
#include "platform/testing/browser_stand_in/browser_stand_in.h"
#include "updater/browser_closer.h"
#include "updater/bundle_launcher.h"
#include "updater/install_test_support.h"

namespace corvane {
namespace {

// Points the program path and temp folder into the test's own root, so Folders and the closer work
// only there.
class TestFiles : public LinuxFiles {
 public:
  std::string ProgramPath() override { return program; }
  std::string TempFolder() override { return temp; }
  std::string program;
  std::string temp;
};

class InstallLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinuxFiles plain;
    // Each test gets a fresh folder, and the test stops at once if it cannot be made.
    root_ = plain.MakeUniqueFolder(plain.TempFolder(), "install_test");
    ASSERT_FALSE(root_.empty());
    home_ = root_ + "app/";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(root_ + "tmp");
    files_.program = home_ + "renovo";
    files_.temp = root_ + "tmp/";
    // Both files sit in the home folder; the child holds the second one locked, as the closer's
    // checks expect.
    std::ofstream(home_ + kHomeMarker) << "";
    std::ofstream(home_ + kReleaseTestFile) << "library";
    // Only this test's own child can carry this executable name.
    browser_name_ = "kyxbrowsertest" + std::to_string(getpid());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::unique_ptr<BrowserStandIn> StartBrowser(bool ignores_terminate) {
    std::string error;
    auto child = BrowserStandIn::Start(
        {root_, browser_name_, home_ + kReleaseTestFile, ignores_terminate},
        &error);
    // EXPECT rather than ASSERT because this helper returns a value; callers ASSERT on the null
    // result.
    EXPECT_NE(child, nullptr) << error;
    return child;
  }

  bool Close() {
    // Generous bounds: the waits end as soon as the child is gone.
    BrowserCloser closer(processes_, files_, sleeper_, folders_, view_,
                         browser_name_, CloseTimings{60000, 60000});
    return closer.CloseBrowser(&run_);
  }

  TestFiles files_;
  LinuxProcesses processes_;
  FakeSleeper sleeper_;
  // Built from files_, which is declared before it and so is constructed first.
  Folders folders_{files_};
  RecordingView view_;
  RunRecord run_;
  std::string root_;
  std::string home_;
  std::string browser_name_;
};

TEST_F(InstallLinuxTest, TheBrowserHoldingTheLibraryIsEndedAndTheLibraryFreed) {
  auto browser = StartBrowser(/*ignores_terminate=*/false);
  ASSERT_NE(browser, nullptr);
  // Precondition: the library is locked before the close, so freeing it proves the close worked.
  ASSERT_EQ(files_.ProbeWrite(home_ + kReleaseTestFile), WriteProbe::kLocked);
  EXPECT_TRUE(Close());
  // Reap reports the signal that ended the child; SIGTERM shows the terminate request was enough.
  EXPECT_EQ(browser->Reap(), SIGTERM);
  EXPECT_EQ(run_.last_event, "_KillExit");
}

TEST_F(InstallLinuxTest, ABrowserIgnoringTheRequestIsKilled) {
  auto browser = StartBrowser(/*ignores_terminate=*/true);
  ASSERT_NE(browser, nullptr);
  BrowserCloser closer(processes_, files_, sleeper_, folders_, view_,
                       browser_name_, CloseTimings{20, 60000});
  EXPECT_TRUE(closer.CloseBrowser(&run_));
  EXPECT_EQ(browser->Reap(), SIGKILL);
}

TEST_F(InstallLinuxTest, WithoutAMatchingProcessNothingIsEnded) {
  auto browser = StartBrowser(/*ignores_terminate=*/false);
  ASSERT_NE(browser, nullptr);
  BrowserCloser closer(processes_, files_, sleeper_, folders_, view_,
                       browser_name_ + "-other", CloseTimings{});
  EXPECT_FALSE(closer.CloseBrowser(&run_));
  // Still alive and still holding the library.
  EXPECT_EQ(files_.ProbeWrite(home_ + kReleaseTestFile), WriteProbe::kLocked);
  // Even with no match, the default timings produce exactly two recorded pauses.
  EXPECT_EQ(sleeper_.pauses, (std::vector<int64_t>{800, 800}));
}

TEST_F(InstallLinuxTest, AProgramBundleIsMadeExecutableAndStarted) {
  std::string program = folders_.WorkFolder() + "setup.run";
  std::filesystem::copy_file("/bin/true", program);
  // Removing the owner exec bit lets the test see RunBundleProgram set it again.
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(
      RunBundleProgram(u"setup.run", files_, processes_, folders_, view_));
  EXPECT_EQ(std::filesystem::status(program).permissions() &
                std::filesystem::perms::owner_exec,
            std::filesystem::perms::owner_exec);
  // A program absent from the work folder is reported as false.
  EXPECT_FALSE(
      RunBundleProgram(u"missing.run", files_, processes_, folders_, view_));
}

}  // namespace
}  // namespace corvane
