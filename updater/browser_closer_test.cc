/*
 * Drives BrowserCloser through in-memory files, fake processes and a recording sleeper and view.
 * Each browser added with AddBrowser locks the release library under its own owner until it ends,
 * so the final probe reports free only when every such browser is gone. The AskExitLoop table
 * feeds scripted answers and extraction results and checks how many of each were used.
 */
#include "updater/browser_closer.h"

#include "gtest/gtest.h"
#include "platform/memory/files/memory_files.h"
#include "platform/memory/processes/fake_processes.h"
#include "updater/install_test_support.h"

namespace corvane {
namespace {

constexpr char kHome[] = "/opt/corvane/";
constexpr char kLibrary[] = "/opt/corvane/vey_lumeno.so";

class BrowserCloserTest : public ::testing::Test {
 protected:
  BrowserCloserTest() {
    // The home marker lets the Folders object find /opt/corvane/ as the installation folder;
    // removing it gives "_InvalidHome02".
    files_.SetProgramPath("/opt/corvane/renovo");
    files_.AddFile(std::string(kHome) + kHomeMarker, "");
    files_.AddFile(kLibrary, "library");
  }

  // A browser process that holds the library until it ends.
  int64_t AddBrowser(const std::string& name,
                     FakeProcesses::Options options = {}) {
    // A distinct owner per browser, so releasing one leaves the others' locks in place.
    std::string owner = "holder-" + std::to_string(++holders_);
    files_.Lock(kLibrary, owner);
    options.on_end = [this, owner] { files_.ReleaseLocks(owner); };
    return processes_.Add(name, std::move(options));
  }

  bool Close() {
    // An empty name selects kDefaultBrowserProcess.
    BrowserCloser closer(processes_, files_, sleeper_, folders_, view_, "");
    return closer.CloseBrowser(&run_);
  }

  MemoryFiles files_;
  FakeProcesses processes_;
  FakeSleeper sleeper_;
  Folders folders_{files_};
  RecordingView view_;
  RunRecord run_;
  int holders_ = 0;
};

TEST_F(BrowserCloserTest, EndsEveryBrowserInOnePassWhateverTheCase) {
  int64_t first = AddBrowser("corvane-browser");
  int64_t second = AddBrowser("CORVANE-BROWSER");
  int64_t third = AddBrowser("my-Corvane-Browser-bin");
  int64_t editor = processes_.Add("editor");

  EXPECT_TRUE(Close());
  EXPECT_FALSE(processes_.IsRunning(first));
  EXPECT_FALSE(processes_.IsRunning(second));
  EXPECT_FALSE(processes_.IsRunning(third));
  EXPECT_TRUE(processes_.IsRunning(editor));
  std::vector<std::string> log = processes_.Log();
  ASSERT_FALSE(log.empty());
  // TERM goes to the first process in list order.
  EXPECT_EQ(log[0], "TERM " + std::to_string(first));
  // Every browser obeys TERM, so no KILL is logged.
  EXPECT_EQ(std::count_if(
                log.begin(), log.end(),
                [](const std::string& s) { return s.rfind("KILL", 0) == 0; }),
            0);
  EXPECT_EQ(run_.last_event, "_KillExit");
  // The grace and the hard end fit inside the first 800 ms pause.
  EXPECT_EQ(
      sleeper_.pauses,
      (std::vector<int64_t>{kClosePauseMs - kTerminateGraceMs - kKillGraceMs,
                            kClosePauseMs}));
  EXPECT_EQ(view_.shown, (std::vector<RecordingView::Status>{{"[11].", 46},
                                                             {"[11]..", 48}}));
}

TEST_F(BrowserCloserTest, ABrowserThatStaysAfterTheRequestIsKilled) {
  FakeProcesses::Options stubborn;
  stubborn.ignores_terminate = true;
  int64_t pid = AddBrowser("corvane-browser", stubborn);
  EXPECT_TRUE(Close());
  EXPECT_FALSE(processes_.IsRunning(pid));
  std::string id = std::to_string(pid);
  // A process that ignores TERM is waited for, killed, then waited for again, in this order.
  EXPECT_EQ(
      processes_.Log(),
      (std::vector<std::string>{
          "TERM " + id, "WAIT " + id + " " + std::to_string(kTerminateGraceMs),
          "KILL " + id, "WAIT " + id + " " + std::to_string(kKillGraceMs)}));
}

TEST_F(BrowserCloserTest, ABrowserThatCannotBeEndedKeepsTheLibraryBusy) {
  FakeProcesses::Options foreign;
  foreign.refuses_signals = true;
  int64_t pid = AddBrowser("corvane-browser", foreign);
  // Terminate fails, so the process keeps its lock and the single probe finds the library busy.
  EXPECT_FALSE(Close());
  EXPECT_TRUE(processes_.IsRunning(pid));
  EXPECT_EQ(run_.last_event, "_KillExit");
  EXPECT_EQ(files_.ProbeCount(kLibrary), 1);
}

TEST_F(BrowserCloserTest, WithNoBrowserNothingIsEndedAndTheTestPasses) {
  processes_.Add("bash");
  EXPECT_TRUE(Close());
  EXPECT_EQ(processes_.Log(), std::vector<std::string>{});
  // With nothing ended, both pauses are the full 800 ms.
  EXPECT_EQ(sleeper_.pauses, (std::vector<int64_t>{800, 800}));
}

TEST_F(BrowserCloserTest, AMissingLibraryFailsTheTestAlthoughNoBrowserRuns) {
  files_.Remove(kLibrary);
  // The probe needs the library to exist, so false comes from the file alone.
  EXPECT_FALSE(Close());
  EXPECT_EQ(run_.last_event, "_KillExit");
}

TEST_F(BrowserCloserTest, NoInstallationFolderIsRecorded) {
  files_.Remove(std::string(kHome) + kHomeMarker);
  EXPECT_FALSE(Close());
  EXPECT_EQ(run_.last_event, "_InvalidHome02");
}

TEST_F(BrowserCloserTest, AFailedProcessListStillPausesAndTests) {
  AddBrowser("corvane-browser");
  processes_.FailList(true);
  // The list fails, so the browser keeps its lock; the closer still pauses twice and then reports
  // the library busy.
  EXPECT_FALSE(Close());
  EXPECT_EQ(run_.last_event, "_KillExit");
  EXPECT_EQ(sleeper_.pauses.size(), 2u);
}

TEST_F(BrowserCloserTest, TheConfiguredNameIsUsed) {
  // Added without AddBrowser, these hold no lock, so the probe succeeds.
  int64_t custom = processes_.Add("Kyx-Host");
  int64_t standard = processes_.Add("corvane-browser");
  BrowserCloser closer(processes_, files_, sleeper_, folders_, view_,
                       "kyx-host");
  EXPECT_TRUE(closer.CloseBrowser(&run_));
  EXPECT_FALSE(processes_.IsRunning(custom));
  EXPECT_TRUE(processes_.IsRunning(standard));
}

TEST(AskExitLoopTest, RepeatsUntilAnExtractionSucceedsOrTheUserCancels) {
  static const struct {
    std::vector<AskExitAnswer> answers;
    std::vector<bool> extractions;
    bool result;
    const char* last_event;
    int keep_running;
  } kCases[] = {
      {{AskExitAnswer::kRetry}, {true}, true, "_ExitAskOk_1", 1},
      {{AskExitAnswer::kRetry, AskExitAnswer::kRetry, AskExitAnswer::kRetry},
       {false, false, true},
       true,
       "_ExitAskOk_3",
       1},
      {{AskExitAnswer::kCancel}, {}, false, "_ExitAskCancel_1", 0},
      {{AskExitAnswer::kRetry, AskExitAnswer::kCancel},
       {false},
       false,
       "_ExitAskCancel_2",
       0},
  };
  for (const auto& c : kCases) {
    RunRecord run;
    size_t asked = 0;
    size_t extracted = 0;
    // at() throws if the loop asks or extracts more often than scripted; the counters also catch
    // too few calls.
    bool result =
        AskExitLoop([&] { return c.answers.at(asked++); },
                    [&] { return c.extractions.at(extracted++); }, &run);
    EXPECT_EQ(result, c.result) << c.last_event;
    EXPECT_EQ(run.last_event, c.last_event);
    EXPECT_EQ(run.keep_running, c.keep_running) << c.last_event;
    EXPECT_EQ(asked, c.answers.size()) << c.last_event;
    EXPECT_EQ(extracted, c.extractions.size()) << c.last_event;
  }
}

}  // namespace
}  // namespace corvane
