#include "platform/linux/processes/linux_processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "gtest/gtest.h"
#include "platform/linux/files/linux_files.h"
#include "platform/testing/browser_stand_in/browser_stand_in.h"

namespace corvane {
namespace {

class LinuxProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = files_.MakeUniqueFolder(files_.TempFolder(), "processes_test");
    ASSERT_FALSE(folder_.empty());
    // The pid makes the name unique on this machine.
    name_ = "kyxstandin" + std::to_string(getpid());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<BrowserStandIn> StartChild(bool ignores_terminate = false) {
    std::string error;
    auto child =
        BrowserStandIn::Start({folder_, name_, "", ignores_terminate}, &error);
    EXPECT_NE(child, nullptr) << error;
    return child;
  }

  // The listed processes named name_.
  std::vector<ProcessInfo> Matching() {
    std::vector<ProcessInfo> all;
    EXPECT_TRUE(processes_.List(&all));
    std::vector<ProcessInfo> matching;
    for (const ProcessInfo& process : all) {
      if (process.executable_name == name_) matching.push_back(process);
    }
    return matching;
  }

  LinuxFiles files_;
  LinuxProcesses processes_;
  std::string folder_;
  std::string name_;
};

TEST_F(LinuxProcessesTest, ListsTheChildByItsExecutableNameButNotItself) {
  auto child = StartChild();
  ASSERT_NE(child, nullptr);
  std::vector<ProcessInfo> matching = Matching();
  ASSERT_EQ(matching.size(), 1u);
  EXPECT_EQ(matching[0].pid, child->pid());
  // List fills the start time from /proc/<pid>/stat, and a real process has one above zero.
  EXPECT_NE(matching[0].start_time, 0u);

  std::vector<ProcessInfo> all;
  ASSERT_TRUE(processes_.List(&all));
  // The calling process must be left out of the list even though it belongs to the same user.
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const ProcessInfo& p) {
    return p.pid == getpid();
  }));
}

TEST_F(LinuxProcessesTest, TerminateEndsTheChildAndWaitSeesItGone) {
  auto child = StartChild();
  ASSERT_NE(child, nullptr);
  std::vector<ProcessInfo> matching = Matching();
  ASSERT_EQ(matching.size(), 1u);
  ASSERT_TRUE(processes_.Terminate(matching[0]));
  // Returns as soon as the child has ended; the bound is only a guard.
  EXPECT_TRUE(processes_.WaitForExit(matching, 60000).empty());
  // Reap is expected to give the signal that ended the child, here the one Terminate sent.
  EXPECT_EQ(child->Reap(), SIGTERM);
  // Once the child is reaped its pid no longer names that process, so the start-time check finds
  // nothing to signal.
  EXPECT_FALSE(processes_.Terminate(matching[0]));
  EXPECT_TRUE(processes_.WaitForExit(matching, 60000).empty());
}

TEST_F(LinuxProcessesTest, AStaleStartTimeIsNeverSignalled) {
  auto child = StartChild();
  ASSERT_NE(child, nullptr);
  std::vector<ProcessInfo> matching = Matching();
  ASSERT_EQ(matching.size(), 1u);
  ProcessInfo stale = matching[0];
  // One tick off is enough: the identity no longer matches the live process, so neither call may
  // send anything.
  stale.start_time += 1;
  EXPECT_FALSE(processes_.Terminate(stale));
  EXPECT_FALSE(processes_.Kill(stale));
  // Still there: the real identity is listed again.
  EXPECT_EQ(Matching().size(), 1u);
}

TEST_F(LinuxProcessesTest, KillEndsAChildThatIgnoresTerminate) {
  auto child = StartChild(/*ignores_terminate=*/true);
  ASSERT_NE(child, nullptr);
  std::vector<ProcessInfo> matching = Matching();
  ASSERT_EQ(matching.size(), 1u);
  ASSERT_TRUE(processes_.Terminate(matching[0]));
  // It ignores the request, so it is always still there after the bound.
  EXPECT_EQ(processes_.WaitForExit(matching, 50).size(), 1u);
  ASSERT_TRUE(processes_.Kill(matching[0]));
  EXPECT_TRUE(processes_.WaitForExit(matching, 60000).empty());
  EXPECT_EQ(child->Reap(), SIGKILL);
}

TEST_F(LinuxProcessesTest, LaunchReportsWhetherTheProgramStarted) {
  std::string missing = folder_ + "missing";
  EXPECT_FALSE(processes_.Launch(missing));

  std::string not_executable = folder_ + "plain.txt";
  // The file exists and can be read but has no execute bit, so exec fails and Launch must report
  // it.
  std::ofstream(not_executable) << "just text";
  EXPECT_FALSE(processes_.Launch(not_executable));

  // A real program: a script would be read by its interpreter after the
  // test has removed its folder.
  std::string program = folder_ + "quick";
  std::filesystem::copy_file("/bin/true", program);
  ASSERT_TRUE(files_.MakeExecutable(program));
  EXPECT_TRUE(processes_.Launch(program));
}

}  // namespace
}  // namespace corvane
