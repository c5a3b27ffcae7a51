// Whole update runs: version query, decision, release notes, question,
// download, installation and report, with virtual time.
#include <signal.h>

#include <chrono>

#include "base/mutex.h"
#include "updater/keplo_run_fixture.h"

namespace corvane {
namespace {

// The paths are turned into full loopback addresses through ServeVersion and server_.Url.
constexpr char kZipPath[] = "/dl/b.zip";
constexpr char kExePath[] = "/dl/setup.exe";
constexpr char kNotesPath[] = "/notes/info.rtf";
constexpr char kNotes[] = "{\\rtf1\\ansi What is new\\par Faster.}";

// The installed version already equals the offer. The version query waits 20000 ms after start, so
// nothing is asked at 19999 ms and the run ends at 20000 ms without ever showing the dialog.
TEST_F(KeploRunTest, NoUpdateDueReportsResultThreeAndStaysInvisible) {
  ServeVersion("1.3.8.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  Settle();
  // The cache pre-fetch happened at start.
  EXPECT_EQ(CountRequests(kSiteListPath), 1);
  EXPECT_EQ(CountRequests(kChannelListPath), 1);
  RunFor(19999);
  EXPECT_EQ(CountRequests(kVersionPath), 0);
  RunFor(1);
  ASSERT_TRUE(ended_);
  EXPECT_FALSE(view_.ever_visible);
  EXPECT_FALSE(desktop_.windows().IsWindow(dialog().hwnd()));
  const std::string report = LastReport();
  EXPECT_NE(report.find("siteCode=ZR&uuid="), std::string::npos) << report;
  EXPECT_NE(report.find("&ver=1.3.8.0&oldver=1.3.8.0&result=3&"
                        "lasterror=13__1_already_updated"),
            std::string::npos)
      << report;
  // The version query is a POST with the agent and the form header.
  for (const ServerRequest& r : server_.Requests()) {
    if (r.path != kVersionPath) continue;
    EXPECT_EQ(r.method, "POST");
    ASSERT_NE(r.Header("User-Agent"), nullptr);
    EXPECT_EQ(*r.Header("User-Agent"), "KYX Renovo agent");
    ASSERT_NE(r.Header("Content-Type"), nullptr);
    EXPECT_EQ(*r.Header("Content-Type"), "application/x-www-form-urlencoded");
  }
  // The client id made for the report is kept for the next one.
  RegKey key;
  ASSERT_EQ(store_.OpenKey(RegRoot::kCurrentUser, u"Software\\Corvane\\Mirelo",
                           KEY_READ, &key),
            ERROR_SUCCESS);
  RegValue id;
  EXPECT_EQ(key.QueryValue(u"client-id", &id), ERROR_SUCCESS);
}

TEST_F(KeploRunTest, ForcedZipUpdateEndsTheBrowserAndReplacesTheFiles) {
  Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
  server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", bundle);
  std::string error;
  auto browser = BrowserStandIn::Start(
      {root_, browser_name_, home_ + kReleaseTestFile, false}, &error);
  ASSERT_NE(browser, nullptr) << error;

  Start();
  RunFor(20000);
  EXPECT_TRUE(view_.ever_visible);
  EXPECT_TRUE(view_.progress_layout);
  // The dialog shows at 20000 ms, but the download starts only 500 ms later, so no bundle request
  // has arrived yet.
  EXPECT_EQ(CountRequests(kZipPath), 0);  // 500 ms after showing
  // Placed in the lower-right corner of the work area.
  Rect area = desktop_.display().DesktopWorkArea();
  auto rect = desktop_.windows().GetWindowRect(dialog().hwnd());
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(rect->right, area.right - kCornerMargin);
  EXPECT_EQ(rect->bottom, area.bottom - kCornerMargin);
  RunFor(500);
  ASSERT_EQ(CountRequests(kZipPath), 1);

  // The browser is ended and the files replaced within RunFor(500) above, since Settle joins the
  // download worker.
  EXPECT_EQ(browser->Reap(), SIGTERM);
  EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "new library");
  EXPECT_EQ(ReadFile(home_ + "data/readme.txt"), "hello");
  EXPECT_EQ(view_.statuses.back().rfind("Update Finished", 0), 0u);
  RunFor(100);
  ASSERT_TRUE(ended_);
  const std::string report = LastReport();
  EXPECT_NE(report.find("&result=0&lasterror=13__1_bundle_download_finished_" +
                        std::to_string(bundle.bytes.size()) + "_KillExit"),
            std::string::npos)
      << report;
  for (const ServerRequest& r : server_.Requests()) {
    if (r.path != kZipPath) continue;
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(*r.Header("User-Agent"), "KYX Renvo agent");
  }
}

// A program bundle is launched instead of unpacked. The script exits 0, and the run reports result
// 7.
TEST_F(KeploRunTest, QuestionAnsweredUpdateLaunchesAProgramBundle) {
  Bundle bundle = MakeBundle("#!/bin/sh\nexit 0\n", "1.4.0.0");
  bundle.kind = kUpdateKindProgram;
  server_.Serve(kExePath, {200, "", {}, bundle.bytes});
  server_.Serve(kNotesPath, {200, "", {}, kNotes});
  ServeVersion("1.4.0.0", kExePath, "setup.exe", false, kNotesPath, bundle);
  // A non-default keyboard language; the heading checked below is the text the dialog picks for
  // it.
  Start(/*language=*/0x0412);
  RunFor(20000);
  EXPECT_EQ(dialog().result_code(), kResultAsking);
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.notes, "What is new\nFaster.");
  EXPECT_EQ(view_.heading, "최신 버전으로 업데이트 하시겠습니까?");
  // Once the fade reaches full opacity, the layered window style must be gone.
  RunFor(340);  // the fade-in: 17 steps of 20 ms
  EXPECT_EQ(view_.opacity, 255);
  EXPECT_FALSE(desktop_.windows().GetExStyle(dialog().hwnd()) & WS_EX_LAYERED);

  Command(kCmdUpdate);
  RunFor(100);
  ASSERT_TRUE(ended_);
  EXPECT_NE(LastReport().find("&result=7&lasterror=13__1_bundle_download_"
                              "finished_" +
                              std::to_string(bundle.bytes.size())),
            std::string::npos)
      << LastReport();
}

// Answering no downloads nothing and reports result 1 with a user-cancel text.
TEST_F(KeploRunTest, QuestionAnsweredNoReportsTheCancel) {
  server_.Serve(kNotesPath, {200, "", {}, kNotes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  RunFor(20000);
  ASSERT_TRUE(view_.visible);
  Command(kCmdNo);
  ASSERT_TRUE(ended_);
  EXPECT_FALSE(view_.visible);
  EXPECT_EQ(CountRequests(kZipPath), 0);
  EXPECT_NE(
      LastReport().find("&result=1&lasterror=13__0_Update_canceled_by_User"),
      std::string::npos)
      << LastReport();
}

// One handler serves both the notes path and the fallback path and counts every call, failing the
// first c.failures of them. The tries are min(failures + 1, 4), and tries three and four go to the
// fallback. One failure means two tries, neither to the fallback. Three failures mean four tries,
// the last two to the fallback. Four failures mean four failed tries, so the dialog never shows
// and result 4 is reported with _DTry_3.
TEST_F(KeploRunTest, ReleaseNotesRetriesUseTheFallbackFromTheThirdTry) {
  static const struct {
    int failures;
    bool shown;
  } kCases[] = {{1, true}, {3, true}, {4, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failures);
    // The fixture is reset by hand between cases, with the view, counters and run values cleared
    // before SetUp runs again.
    TearDown();
    server_.ClearRequests();
    ended_ = false;
    view_ = RecordingKeploView();
    values_.last_error.Set("no");
    values_.keep_running = 1;
    SetUp();
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto handler = [calls, c](const ServerRequest&) {
      return ++*calls <= c.failures ? ServerResponse{500}
                                    : ServerResponse{200, "", {}, kNotes};
    };
    server_.Handle(kNotesPath, handler);
    server_.Handle(kFallbackDocPath, handler);
    ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, {});
    Start();
    // The time allowed is the 20000 ms start delay plus 2000 ms for each of four tries.
    RunFor(20000 + 4 * 2000);
    const int fallback = CountRequests(kFallbackDocPath);
    EXPECT_EQ(CountRequests(kNotesPath) + fallback,
              std::min(c.failures + 1, 4));
    EXPECT_EQ(fallback, std::max(0, std::min(c.failures + 1, 4) - 2));
    EXPECT_EQ(view_.ever_visible, c.shown);
    if (!c.shown) {
      ASSERT_TRUE(ended_);
      EXPECT_NE(LastReport().find("&result=4&lasterror=13__1_"),
                std::string::npos);
      EXPECT_NE(LastReport().find("_DTry_3"), std::string::npos)
          << LastReport();
    }
  }
}

// Both addresses always fail, two tries each. The failure shows first, and the run ends 2000 ms
// later. The report carries the last try's status (503) and _BTry_3.
TEST_F(KeploRunTest, FourFailedBundleDownloadsShowTheFailure) {
  server_.Serve(kZipPath, {404});
  server_.Serve(kFallbackBundlePath, {503});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", {});
  Start();
  RunFor(20500 + 3 * 2000);
  EXPECT_EQ(CountRequests(kZipPath), 2);
  EXPECT_EQ(CountRequests(kFallbackBundlePath), 2);
  EXPECT_EQ(view_.outcome, "Failed to Update.");
  EXPECT_FALSE(ended_);
  RunFor(2000);
  ASSERT_TRUE(ended_);
  EXPECT_NE(LastReport().find("&result=5&lasterror=13__1_"
                              "bundle_http_state_is_not_ok_503_BTry_3"),
            std::string::npos)
      << LastReport();
}

// A request whose transfer throws still posts its (failed) result, so the
// run goes on as after any failed try instead of waiting for a result that
// never comes.
TEST_F(KeploRunTest, ARequestThatThrowsPostsItsFailure) {
  // The version query: the run stops at once and reports.
  network_for_run_.throw_on = {kVersionPath};
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", {});
  Start();
  RunFor(20000);
  ASSERT_TRUE(ended_);
  EXPECT_FALSE(view_.ever_visible);
  EXPECT_NE(LastReport().find("&result="), std::string::npos);

  // The bundle download: every try fails, then the failure shows.
  TearDown();
  server_.ClearRequests();
  ended_ = false;
  view_ = RecordingKeploView();
  values_.last_error.Set("no");
  SetUp();
  // Both bundle addresses throw, so all four tries fail just as they do with bad status codes.
  network_for_run_.throw_on = {kZipPath, kFallbackBundlePath};
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", {});
  Start();
  RunFor(20500 + 3 * 2000);
  EXPECT_EQ(view_.outcome, "Failed to Update.");
  RunFor(2000);
  EXPECT_TRUE(ended_);
}

TEST_F(KeploRunTest, CancelDuringTheDownloadStopsTheTransfer) {
  Mutex mutex;
  CondVar changed;
  bool first_part_sent = false;
  bool released = false;
  // Whatever way the test body ends, the server's handler is let go before
  // the state it waits on goes away (the server joins it at teardown).
  struct Release {
    Mutex& mutex;
    CondVar& changed;
    bool& released;
    ~Release() {
      MutexLock lock(mutex);
      released = true;
      changed.SignalAll();
    }
  } release{mutex, changed, released};
  // The body is 4 MiB. The handler sends one 64 KiB block, then waits until released, so the
  // transfer is sure to be in flight when cancel arrives.
  constexpr int64_t kSize = 4 << 20;
  ServerResponse slow;
  slow.body_length = kSize;
  slow.body_writer = [&](BodyWriter& out) {
    std::string block(64 * 1024, 'x');
    if (!out.Write(block.data(), block.size())) return false;
    {
      MutexLock lock(mutex);
      first_part_sent = true;
      changed.SignalAll();
      while (!released) changed.Wait(mutex);
    }
    for (int64_t sent = block.size(); sent < kSize; sent += block.size()) {
      if (!out.Write(block.data(), block.size())) return false;
    }
    return true;
  };
  server_.Serve(kZipPath, slow);
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "",
               MakeBundle(std::string(kSize, 'x'), "1.4.0.0"));
  Start();
  RunFor(20000);
  // Advance, not RunFor: settling would join the download worker, and that worker is blocked
  // behind the paused handler.
  clock_.Advance(kForcedStartMs);  // starts the download; no joining here
  {
    // This is a real-time wait of up to 60 s for the first block, since the server runs on its own
    // thread.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MutexLock lock(mutex);
    while (!first_part_sent && changed.WaitUntil(mutex, deadline)) {
    }
    ASSERT_TRUE(first_part_sent);
  }
  // Cancel must clear keep_running, the flag the transfer watches to stop.
  Command(kCmdCancel);
  EXPECT_EQ(values_.keep_running.load(), 0);
  {
    // Releasing the handler lets its remaining writes finish or fail against the closed transfer.
    MutexLock lock(mutex);
    released = true;
    changed.SignalAll();
  }
  // The report normally goes out at once; a retry (30 s of virtual time) is
  // allowed when the loaded machine refused the first exchange.
  for (int i = 0; i < 6 && !ended_; ++i) RunFor(kReportRetryMs);
  ASSERT_TRUE(ended_);
  Settle();
  EXPECT_EQ(values_.last_error.Get(), "download_canceled_by_user");
  EXPECT_NE(LastReport().find("&result=5&lasterror=13__0_"), std::string::npos)
      << LastReport();
  // A cancelled download installs nothing.
  EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "old library");
}

// The unanswered question times out at kAnswerTimeoutMs after start and reports result 2.
TEST_F(KeploRunTest, UnansweredQuestionEndsAfterOneHour) {
  server_.Serve(kNotesPath, {200, "", {}, kNotes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  RunFor(kAnswerTimeoutMs - 1);
  EXPECT_FALSE(ended_);
  RunFor(1);
  ASSERT_TRUE(ended_);
  EXPECT_NE(
      LastReport().find("&result=2&lasterror=13__0_Update_canceled_by_User"),
      std::string::npos)
      << LastReport();
}

TEST_F(KeploRunTest, EscapeVisibleOrInvisible) {
  server_.Serve(kNotesPath, {200, "", {}, kNotes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  // Invisible: a close request before the version query.
  desktop_.windows().PostMessage(dialog().hwnd(), WM_CLOSE, 0, 0);
  Settle();
  ASSERT_TRUE(ended_);
  EXPECT_NE(
      LastReport().find("&result=100&lasterror=13__0_user_click_cancel_btn"),
      std::string::npos)
      << LastReport();
}

TEST_F(KeploRunTest, EscapeWhileAskingKeepsTheLastError) {
  server_.Serve(kNotesPath, {200, "", {}, kNotes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  RunFor(20000);
  ASSERT_TRUE(view_.visible);
  // Escape while asking reports result 1, and the last error stays at "no".
  desktop_.windows().PostMessage(dialog().hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  Settle();
  ASSERT_TRUE(ended_);
  EXPECT_NE(LastReport().find("&result=1&lasterror=13__0_no"),
            std::string::npos)
      << LastReport();
}

TEST_F(KeploRunTest, RefusedBundlesInstallNothingAndLeaveTheBrowser) {
  static const struct {
    bool bad_signature;
    const char* last_error;
  } kCases[] = {{true, "bundle_signature_invalid"},
                {false, "bundle_digest_mismatch"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last_error);
    TearDown();
    server_.ClearRequests();
    ended_ = false;
    values_.last_error.Set("no");
    values_.run_ended = false;
    values_.keep_running = 1;
    SetUp();
    Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
    // Key set 1 is not the key the config trusts, so the signature fails.
    if (c.bad_signature) {
      bundle.key_set = 1;  // another service's key
    } else {
      // Signed for other bytes of the same size.
      bundle.bytes = std::string(bundle.bytes.size(), 'x');
    }
    server_.Serve(kZipPath, {200, "", {}, MakeZip()});
    ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", bundle);
    std::string error;
    auto browser = BrowserStandIn::Start(
        {root_, browser_name_, home_ + kReleaseTestFile, false}, &error);
    ASSERT_NE(browser, nullptr) << error;
    Start();
    RunFor(20500);
    EXPECT_EQ(view_.outcome, "Failed to Update.");
    // Signal 0 only tests that the process exists: a refused bundle must not end the browser.
    EXPECT_EQ(kill(browser->pid(), 0), 0);  // still running
    EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "old library");
    EXPECT_FALSE(std::filesystem::exists(home_ + "data"));
    RunFor(2000);
    ASSERT_TRUE(ended_);
    EXPECT_NE(LastReport().find(std::string("&result=5&lasterror=13__1_") +
                                c.last_error),
              std::string::npos)
        << LastReport();
  }
}

// Each failed report is retried kReportRetryMs later, up to six tries in all, and after the sixth
// the program ends anyway.
TEST_F(KeploRunTest, ReportIsTriedSixTimesThenTheProgramEnds) {
  server_.Serve(kReportPath, {500});
  ServeVersion("1.3.8.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  RunFor(20000);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_FALSE(ended_);
  RunFor(4 * kReportRetryMs);
  EXPECT_EQ(Reports().size(), 5u);
  EXPECT_FALSE(ended_);
  RunFor(kReportRetryMs);
  ASSERT_TRUE(ended_);
  auto reports = Reports();
  ASSERT_EQ(reports.size(), 6u);
  EXPECT_NE(reports[1].find("lasterror=13__1_already_updated_LTry_2"),
            std::string::npos)
      << reports[1];
  // Each retry keeps 40 characters of the previous text before its code.
  const std::string prefix = "lasterror=13__1_";
  // reports[i] is try i + 1. Its text is the first 40 characters of the previous text plus _LTry_
  // and the try number, so it stays within 84 characters.
  for (size_t i = 2; i < reports.size(); ++i) {
    std::string previous =
        reports[i - 1].substr(reports[i - 1].find(prefix) + prefix.size());
    std::string text =
        reports[i].substr(reports[i].find(prefix) + prefix.size());
    EXPECT_EQ(text, previous.substr(0, 40) + "_LTry_" + std::to_string(i + 1));
    EXPECT_LE(text.size(), 84u);
  }
}

// The kind word "package" is signed but is neither an archive nor a program. The run downloads the
// 8 bytes, reports result 5 with finished_8, and changes no file.
TEST_F(KeploRunTest, OtherBundleAddressFinishesWithoutInstalling) {
  server_.Serve("/dl/b.msi", {200, "", {}, "whatever"});
  Bundle unknown;
  unknown.bytes = "whatever";
  unknown.kind = "package";  // signed, but no kind this updater installs
  ServeVersion("1.4.0.0", "/dl/b.msi", "b.msi", true, "", unknown);
  Start();
  RunFor(20500);
  RunFor(100);
  ASSERT_TRUE(ended_);
  EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "old library");
  EXPECT_NE(LastReport().find("&result=5&lasterror=13__1_bundle_download_"
                              "finished_8"),
            std::string::npos)
      << LastReport();
}

// Removing the library makes the release test fail at once, so the updater asks exactly once
// whether to retry or cancel. Retry installs and reports _ExitAskOk_1. Cancel reports result 6
// with _ExitAskCancel_1. Retry after an hour has passed inside the question reports result 2
// instead.
TEST_F(KeploRunTest, HeldLibraryAsksToRetryOrCancel) {
  static const struct {
    AskExitAnswer answer;
    bool hour_passes_meanwhile;
    const char* report;
    bool installed;
  } kCases[] = {
      {AskExitAnswer::kRetry, false,
       "&result=0&lasterror=13__1_bundle_download_finished_", true},
      {AskExitAnswer::kCancel, false, "&result=6&lasterror=13__0_", false},
      {AskExitAnswer::kRetry, true,
       "&result=2&lasterror=13__0_Update_canceled_by_User", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.report);
    TearDown();
    server_.ClearRequests();
    ended_ = false;
    view_ = RecordingKeploView();
    values_.last_error.Set("no");
    values_.keep_running = 1;
    SetUp();
    // Without the sign-in library the release test fails at once.
    std::filesystem::remove(home_ + kReleaseTestFile);
    Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
    server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
    ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", bundle);
    view_.answers = {c.answer};
    if (c.hour_passes_meanwhile) {
      // Time moves inside AskExit itself, so the answer timeout has passed by the time the retry
      // answer is returned.
      view_.on_ask = [this](int) { clock_.Advance(kAnswerTimeoutMs); };
    }
    Start();
    RunFor(20500);
    RunFor(2000);
    ASSERT_TRUE(ended_);
    EXPECT_EQ(view_.asked, 1);
    EXPECT_EQ(std::filesystem::exists(home_ + kReleaseTestFile), c.installed);
    EXPECT_NE(LastReport().find(c.report), std::string::npos) << LastReport();
    if (c.installed) {
      EXPECT_NE(LastReport().find("_ExitAskOk_1"), std::string::npos);
    } else if (!c.hour_passes_meanwhile) {
      EXPECT_EQ(view_.outcome, "Failed to Update.");
      EXPECT_NE(LastReport().find("_ExitAskCancel_1"), std::string::npos);
    }
  }
}

// Even direct show and topmost calls on the window must leave it hidden while no update is due.
TEST_F(KeploRunTest, NothingShowsTheDialogBeforeItIsDue) {
  ServeVersion("1.3.8.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  desktop_.windows().ShowWindow(dialog().hwnd(), ShowCommand::kShow);
  desktop_.windows().SetWindowPos(dialog().hwnd(), ZOrder::kTopmost, {},
                                  SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(desktop_.windows().IsWindowVisible(dialog().hwnd()));
}

// The received count rides in WPARAM and the expected size in LPARAM. 2048/4096 gives 22. 0/0
// keeps the previous 22. The all-ones pair gives 45 without overflow. 8000000/4000000 gives 90,
// because the dialog keeps the raw value and only the view clamps it.
TEST_F(KeploRunTest, ProgressMessagesMoveTheBarWithoutOverflow) {
  static const struct {
    WPARAM received;
    LPARAM expected;
    int64_t position;
  } kCases[] = {
      {2048, 4096, 22},
      {0, 0, 22},  // no expected size: the bar stays
      {UINTPTR_MAX, static_cast<LPARAM>(-1), 45},
      {8000000, 4000000, 90},  // the view clamps what it shows
  };
  ServeVersion("1.3.8.0", kZipPath, "b.zip", false, kNotesPath, {});
  Start();
  for (const auto& c : kCases) {
    desktop_.windows().PostMessage(dialog().hwnd(), UM_DATA_PROGRESS,
                                   c.received, c.expected);
    // Only the posted message is run; no worker is involved.
    loop_.RunPending();
    EXPECT_EQ(dialog().progress(), c.position) << c.received;
  }
}

}  // namespace
}  // namespace corvane
