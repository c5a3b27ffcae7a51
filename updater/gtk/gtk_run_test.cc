// Whole update runs in the GTK window on a display: what shows when, the
// user's answers by mouse and keyboard, and screenshots of each layout
// (saved under the build folder's gui_artifacts).
#include <gtest/gtest.h>

#include <filesystem>

#include "updater/gtk/gtk_run_fixture.h"

namespace corvane {
namespace {

constexpr char kZipPath[] = "/data/b.zip";
constexpr char kNotesPath[] = "/notes/info.rtf";
// "새로운 기능" in bold, then an italic and a plain line.
constexpr char kKoreanNotes[] =
    "{\\rtf1\\ansi\\uc1{\\b \\u49352?\\u47196?\\u50868? \\u44592?\\u45733?}"
    "\\par {\\i Faster sign-in.}\\par Plain line.}";

TEST_F(GtkRunTest, KoreanQuestionThenProgressThenFinished) {
  Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
  server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
  server_.Serve(kNotesPath, {200, "", {}, kKoreanNotes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, bundle);
  StartGtk(0x0412);
  EXPECT_FALSE(Shown());

  // The question shows once the release notes are loaded.
  ASSERT_TRUE(WaitFor([&] { return Shown(); }));
  EXPECT_EQ(dialog().result_code(), kResultAsking);
  EXPECT_EQ(view().LabelText(kCtrlHeading),
            "최신 버전으로 업데이트 하시겠습니까?");
  EXPECT_EQ(view().LabelText(kCtrlSubLabel),
            "사용중인 웹브라우저가 종료 됩니다.");
  EXPECT_EQ(view().NotesText(), "새로운 기능\nFaster sign-in.\nPlain line.");
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(view().window())),
            std::string("파를로 업데이트"));
  EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(view().Control(kCmdUpdate))),
            std::string("예"));
  EXPECT_EQ(ScreenRect(view().window()).size(), kKeploDialogSize);
  EXPECT_FALSE(Screenshot(view().window(), "question_ko").empty());

  // Update, by mouse.
  // The extraction runs within one message of the dialog thread: its
  // screenshot is taken when the second entry's name is set, so it shows
  // the first entry as painted while the thread was busy.
  std::vector<std::string> extracting;
  std::string extracting_shot;
  ScopedSignal on_status(view().Control(kCtrlStatus), "notify::label", [&] {
    const std::string text = view().LabelText(kCtrlStatus);
    if (text.rfind("압축 해제중: ", 0) != 0) return;
    extracting.push_back(text);
    if (extracting.size() == 2) {
      extracting_shot = Screenshot(view().window(), "extracting_ko");
    }
  });
  ASSERT_TRUE(ClickWidget(view().Control(kCmdUpdate)));
  ASSERT_TRUE(WaitFor([&] { return view().progress_layout(); }));
  EXPECT_EQ(ScreenRect(view().window()).height(), kProgressLayoutHeight);
  EXPECT_EQ(view().LabelText(kCtrlHeading),
            "업데이트 중이니 잠시만 기다려 주세요.");
  EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(view().Control(kCmdCancel))),
            std::string("취소"));
  EXPECT_FALSE(Screenshot(view().window(), "progress_ko").empty());

  // The finish shows, then the window goes and the run reports.
  ASSERT_TRUE(WaitFor([&] {
    return view().LabelText(kCtrlHeading) == "웹브라우저를 다시 시작합니다.";
  }));
  EXPECT_EQ(view().LabelText(kCtrlStatus), "업데이트 완료");
  EXPECT_EQ(view().progress_position(), 100);
  EXPECT_FALSE(Screenshot(view().window(), "finished_ko").empty());
  EXPECT_EQ(extracting.size(), 3u);  // one per entry of the bundle
  EXPECT_FALSE(extracting_shot.empty());
  ASSERT_TRUE(WaitFor([&] { return ended_; }));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "new library");
  EXPECT_NE(
      LastReport().find("&result=0&lasterror=13__1_bundle_download_"
                        "finished_" +
                        std::to_string(bundle.bytes.size()) + "_KillExit"),
      std::string::npos)
      << LastReport();
}

TEST_F(GtkRunTest, ForcedUpdateWithAWrongSignatureShowsTheFailureInRed) {
  Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
  bundle.key_set = 1;  // signed by another service's key
  server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", bundle);
  StartGtk(0x0409);

  // Forced: the progress layout at once, in the work area's lower-right
  // corner, 5 pixels inside.
  ASSERT_TRUE(WaitFor([&] { return Shown(); }));
  EXPECT_TRUE(view().progress_layout());
  const Rect area = desktop_gtk_->display().DesktopWorkArea();
  const Rect placed = ScreenRect(view().window());
  EXPECT_EQ(placed.right, area.right - 5);
  EXPECT_EQ(placed.bottom, area.bottom - 5);
  EXPECT_EQ(view().LabelText(kCtrlHeading), "Waiting for Update.");

  ASSERT_TRUE(WaitFor([&] { return view().outcome_shown(); }));
  EXPECT_EQ(view().LabelText(kCtrlSubLabel), "Failed to Update.");
  EXPECT_FALSE(gtk_widget_is_visible(view().Control(kCtrlStatus)));
  const std::vector<uint32_t> pixels =
      WindowPixels(view().window(), WidgetRect(view().Control(kCtrlSubLabel)));
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(),
                          [](uint32_t p) {
                            return (p >> 16) > 0xC0 &&
                                   ((p >> 8) & 0xFF) < 0x40 &&
                                   (p & 0xFF) < 0x40;
                          }),
            10);
  EXPECT_FALSE(Screenshot(view().window(), "failure_en").empty());

  ASSERT_TRUE(WaitFor([&] { return ended_; }));
  EXPECT_EQ(ReadFile(home_ + kReleaseTestFile), "old library");
  EXPECT_FALSE(std::filesystem::exists(home_ + "data"));
  EXPECT_NE(LastReport().find("&result=5&lasterror=13__1_"
                              "bundle_signature_invalid"),
            std::string::npos)
      << LastReport();
}

TEST_F(GtkRunTest, NoOnceItCanBePressedEndsTheRun) {
  server_.Serve(kNotesPath, {200, "", {}, "{\\rtf1\\ansi Notes.}"});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, {});
  StartGtk(0x0409);
  ASSERT_TRUE(WaitFor([&] { return Shown(); }));
  GtkWidget* no = view().Control(kCmdNo);
  EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(no)), std::string("Cancel"));
  // Disabled for the first two seconds.
  ASSERT_TRUE(WaitFor([&] { return gtk_widget_get_sensitive(no); }));
  ASSERT_TRUE(ClickWidget(no));
  ASSERT_TRUE(WaitFor([&] { return ended_; }));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(CountRequests(kZipPath), 0);
  EXPECT_NE(
      LastReport().find("&result=1&lasterror=13__0_Update_canceled_by_User"),
      std::string::npos)
      << LastReport();
}

TEST_F(GtkRunTest, UpdateByKeyboardFromTheFocusedButton) {
  Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
  server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
  server_.Serve(kNotesPath, {200, "", {}, "{\\rtf1\\ansi Notes.}"});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", false, kNotesPath, bundle);
  StartGtk(0x0409);
  ASSERT_TRUE(WaitFor([&] { return Shown(); }));
  EXPECT_TRUE(gtk_widget_has_focus(view().Control(kCmdUpdate)));
  ASSERT_TRUE(PressKey("Return"));
  ASSERT_TRUE(WaitFor([&] { return ended_; }));
  EXPECT_NE(LastReport().find("&result=0&"), std::string::npos) << LastReport();
}

TEST_F(GtkRunTest, RetryDialogKeepsTheDialogTimersRunningUntilRetry) {
  // Without the sign-in library the release test fails: the retry dialog
  // asks. The main dialog's Cancel is re-enabled by its 8-second timer
  // while the retry dialog is up; only then is Retry pressed.
  std::filesystem::remove(home_ + kReleaseTestFile);
  Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
  server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", bundle);
  StartGtk(0x0412);

  std::unique_ptr<ScopedSignal> on_cancel_enabled;
  bool cancel_enabled_at_ask = true;
  bool clicked = false;
  std::string message, retry_label, screenshot;
  view().set_on_ask_shown([&] {
    GtkWidget* ask = view().ask_window();
    ASSERT_NE(ask, nullptr);
    retry_label = gtk_button_get_label(
        GTK_BUTTON(view().ask_button(AskExitAnswer::kRetry)));
    screenshot = Screenshot(ask, "retry_ko");
    GtkWidget* cancel = view().Control(kCmdCancel);
    cancel_enabled_at_ask = gtk_widget_get_sensitive(cancel);
    // The handler's function goes with the handler (the button's end).
    g_signal_connect_data(
        cancel, "notify::sensitive", G_CALLBACK(+[](gpointer data) {
          auto* test = static_cast<std::function<void()>*>(data);
          (*test)();
        }),
        new std::function<void()>([this, cancel, &clicked] {
          if (clicked || !gtk_widget_get_sensitive(cancel)) return;
          clicked = true;
          ClickWidget(view().ask_button(AskExitAnswer::kRetry));
        }),
        +[](gpointer data, GClosure*) {
          delete static_cast<std::function<void()>*>(data);
        },
        G_CONNECT_SWAPPED);
  });
  ASSERT_TRUE(WaitFor([&] { return ended_; }));
  EXPECT_FALSE(cancel_enabled_at_ask);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(retry_label, "다시 시도");
  EXPECT_FALSE(screenshot.empty());
  EXPECT_TRUE(std::filesystem::exists(home_ + kReleaseTestFile));
  EXPECT_NE(LastReport().find("&result=0&"), std::string::npos) << LastReport();
  EXPECT_NE(LastReport().find("_ExitAskOk_1"), std::string::npos)
      << LastReport();
}

TEST_F(GtkRunTest, EscapeInTheRetryDialogCancelsTheUpdate) {
  std::filesystem::remove(home_ + kReleaseTestFile);
  Bundle bundle = MakeBundle(MakeZip(), "1.4.0.0");
  server_.Serve(kZipPath, {200, "", {}, bundle.bytes});
  ServeVersion("1.4.0.0", kZipPath, "b.zip", true, "", bundle);
  StartGtk(0x0412);
  bool pressed = false;
  view().set_on_ask_shown([&] { pressed = PressKey("Escape"); });
  ASSERT_TRUE(WaitFor([&] { return view().outcome_shown(); }));
  EXPECT_TRUE(pressed);
  EXPECT_EQ(view().ask_window(), nullptr);
  EXPECT_EQ(view().LabelText(kCtrlSubLabel),
            "업데이트를 취소합니다. 다음에 다시 시도하겠습니다.");
  EXPECT_FALSE(Screenshot(view().window(), "cancelled_ko").empty());
  ASSERT_TRUE(WaitFor([&] { return ended_; }));
  EXPECT_FALSE(std::filesystem::exists(home_ + kReleaseTestFile));
  EXPECT_NE(LastReport().find("&result=6&lasterror=13__0_"), std::string::npos)
      << LastReport();
  EXPECT_NE(LastReport().find("_ExitAskCancel_1"), std::string::npos)
      << LastReport();
}

}  // namespace
}  // namespace corvane
