/*
 * Tests the view against a real display. Each test drives the model window through the
 * WindowManager and checks the GTK window by its screen geometry, its visible flags and pixels
 * read back from the screen. The fixture makes a GtkWindowSystem, the view and a model window
 * built like the dialog's, whose proc records the id of each WM_COMMAND it receives. Every test is
 * skipped when no display is available.
 */
#include "updater/gtk/gtk_keplo_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/api/window/window_messages.h"
#include "platform/api/window/window_styles.h"
#include "platform/gtk/glib_loop/glib_message_loop.h"
#include "platform/testing/gui/gui_test_support.h"
#include "updater/gtk/gtk_paint.h"
#include "updater/gtk/keplo_layout.h"
#include "updater/keplo_dialog.h"
#include "updater/keplo_ids.h"

namespace corvane {
namespace {

// The drawn layout fits the model window the dialog logic sizes.
static_assert(keplo_layout::kDialog.right <= kKeploDialogSize.width);
static_assert(keplo_layout::kDialog.bottom <= kKeploDialogSize.height);
// The progress layout's height must equal the Cancel button's bottom edge plus the margin below
// it.
static_assert(keplo_layout::kCancelButton.bottom + keplo_layout::kBelowCancel ==
              kProgressLayoutHeight);

// A GTK window on the display for a model window made like the dialog's.
// The loop runs in real time; tests wait for events, never for time.
class GtkKeploViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiAvailable()) GTEST_SKIP() << "no display";
    // Starts without a compositor; the opacity test remakes the system with one.
    Make(/*composited=*/false);
  }
  void TearDown() override {
    view_.reset();
    system_.reset();
  }

  void Make(bool composited) {
    // The view goes first, because its destructor detaches from the old system's mirroring, which
    // must still exist at that point.
    view_.reset();
    system_ = std::make_unique<GtkWindowSystem>(loop_, composited);
    view_ = std::make_unique<GtkKeploView>(*system_);
    WindowParams params;
    params.class_name = u"CKeploDlg";
    params.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    params.rect = Rect::FromOriginSize({0, 0}, kKeploDialogSize);
    params.dialog = true;
    // Each WM_COMMAND's low word is recorded and the message is claimed. Any other message returns
    // nullopt.
    params.proc = [this](const Message& m) -> std::optional<LRESULT> {
      if (m.message != WM_COMMAND) return std::nullopt;
      commands_.push_back(LoWord(m.wparam));
      return 0;
    };
    hwnd_ = windows().CreateWindow(std::move(params));
    view_->OnDialogCreated(hwnd_);
  }

  WindowManager& windows() { return system_->windows(); }

  // Shows the dialog at (x, y) as the run does, and waits until the X
  // server shows it.
  void ShowAt(int x, int y) {
    // The first call only moves the window (SWP_NOSIZE) and the second only shows it. The wait
    // follows the on-screen origin, because the X server applies the move later.
    windows().SetWindowPos(hwnd_, ZOrder::kTopmost,
                           Rect::FromOriginSize({x, y}, kKeploDialogSize),
                           SWP_NOSIZE);
    windows().SetWindowPos(hwnd_, ZOrder::kTopmost, {},
                           SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    windows().SetForegroundWindow(hwnd_);
    ASSERT_TRUE(WaitFor([&] {
      return ScreenRect(view_->window()).origin() == Point{x, y};
    }));
  }

  // Runs the loop until done() or a generous real-time limit (a failing
  // test ends instead of hanging).
  bool WaitFor(const std::function<bool()>& done) {
    // If the 20-second watchdog fires, it sets expired. Its source is removed by hand only if it
    // did not fire, since a fired source that returned REMOVE is already gone.
    bool expired = false;
    guint watchdog = g_timeout_add_seconds(
        20,
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &expired);
    loop_.RunUntil([&] { return done() || expired; });
    if (!expired) g_source_remove(watchdog);
    // done() is checked once more, so a timeout returns false and the ASSERT around it fails.
    return done();
  }

  static int CountPixels(const std::vector<uint32_t>& pixels,
                         bool (*match)(uint32_t)) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), match));
  }

  RealClock clock_;
  GlibMessageLoop loop_{clock_};
  std::unique_ptr<GtkWindowSystem> system_;
  std::unique_ptr<GtkKeploView> view_;
  Hwnd hwnd_;
  std::vector<int> commands_;
};

TEST_F(GtkKeploViewTest, HiddenUntilTheModelWindowShows) {
  // Build never shows window_, so it stays hidden until the model window shows. Hiding is checked
  // without waiting, right after ShowWindow.
  EXPECT_FALSE(gtk_widget_get_visible(view_->window()));
  ShowAt(200, 150);
  EXPECT_TRUE(gtk_widget_get_visible(view_->window()));
  EXPECT_TRUE(gtk_widget_is_visible(view_->Control(kCtrlNotes)));
  EXPECT_TRUE(gtk_widget_is_visible(view_->Control(kCmdUpdate)));
  EXPECT_FALSE(gtk_widget_is_visible(view_->Control(kCtrlProgress)));
  EXPECT_EQ(ScreenRect(view_->window()).size(), kKeploDialogSize);
  windows().ShowWindow(hwnd_, ShowCommand::kHide);
  EXPECT_FALSE(gtk_widget_get_visible(view_->window()));
}

TEST_F(GtkKeploViewTest, ProgressLayoutEndsSixPixelsBelowCancel) {
  ShowAt(300, 200);
  view_->EnterProgressLayout();
  windows().SetWindowPos(
      hwnd_, ZOrder::kNoChange,
      Rect::FromOriginSize({300, 200},
                           {kKeploDialogSize.width, kProgressLayoutHeight}),
      SWP_NOZORDER | SWP_NOACTIVATE);
  // The resize reaches the screen later, so the test waits for the new height before checking the
  // layout.
  ASSERT_TRUE(WaitFor([&] {
    return ScreenRect(view_->window()).height() == kProgressLayoutHeight;
  }));
  EXPECT_EQ(ScreenRect(view_->window()).origin(), (Point{300, 200}));
  GtkWidget* cancel = view_->Control(kCmdCancel);
  EXPECT_TRUE(gtk_widget_get_visible(cancel));
  EXPECT_EQ(WidgetRect(cancel).bottom + 6, kProgressLayoutHeight);
  EXPECT_FALSE(gtk_widget_is_visible(view_->Control(kCtrlNotes)));
  EXPECT_FALSE(gtk_widget_is_visible(view_->Control(kCmdUpdate)));
  EXPECT_FALSE(gtk_widget_is_visible(view_->Control(kCtrlSubLabel)));
  EXPECT_TRUE(gtk_widget_is_visible(view_->Control(kCtrlStatus)));
  EXPECT_TRUE(gtk_widget_is_visible(view_->Control(kCtrlProgress)));
  // The No button stays shown but below the window's edge.
  EXPECT_TRUE(gtk_widget_is_visible(view_->Control(kCmdNo)));
  EXPECT_GE(WidgetRect(view_->Control(kCmdNo)).top, kProgressLayoutHeight);
}

TEST_F(GtkKeploViewTest, TextAndProgressShowWithoutReturningToTheLoop) {
  ShowAt(100, 100);
  view_->EnterProgressLayout();
  view_->SetStatusText(u"");
  view_->SetProgress(0);
  const Rect status = WidgetRect(view_->Control(kCtrlStatus));
  const Rect bar = WidgetRect(view_->Control(kCtrlProgress));
  // A blank status sets the baseline. Every read-back after it comes straight from the call, with
  // no loop turn in between.
  const std::vector<uint32_t> empty_status =
      WindowPixels(view_->window(), status);
  const ProgressColors colors =
      ThemeProgressColors(view_->Control(kCtrlProgress));

  // No loop iteration between the change and the read-back: what the X
  // server shows was painted by the call itself.
  view_->SetStatusText(u"압축 해제중: vey_lumeno.so");
  EXPECT_NE(WindowPixels(view_->window(), status), empty_status);
  view_->SetProgress(50);
  std::vector<uint32_t> pixels = WindowPixels(view_->window(), bar);
  const int filled = static_cast<int>(
      std::count(pixels.begin(), pixels.end(), colors.highlight));
  // At 50, the bar's highlight pixels must cover more than a quarter of its area.
  EXPECT_GT(filled, bar.Area() / 4);
  EXPECT_LT(filled, bar.Area() / 2);  // the text takes some of the half
  view_->SetProgress(100);
  pixels = WindowPixels(view_->window(), bar);
  // At 100, no pixel of the bar keeps the face colour.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), colors.face), 0);
}

TEST_F(GtkKeploViewTest, OutcomeIsRedInTheSubLabelAndHidesTheStatus) {
  ShowAt(100, 100);
  view_->EnterProgressLayout();
  view_->SetStatusText(u"Extracting Files...");
  view_->ShowOutcome(u"Failed to Update.");
  EXPECT_TRUE(view_->outcome_shown());
  EXPECT_FALSE(gtk_widget_is_visible(view_->Control(kCtrlStatus)));
  EXPECT_EQ(view_->LabelText(kCtrlSubLabel), "Failed to Update.");
  EXPECT_EQ(gtk_label_get_xalign(GTK_LABEL(view_->Control(kCtrlSubLabel))), 0);
  const std::vector<uint32_t> pixels =
      WindowPixels(view_->window(), WidgetRect(view_->Control(kCtrlSubLabel)));
  EXPECT_GT(CountPixels(pixels,
                        [](uint32_t p) {
                          // Counts strongly red pixels: a red byte above 0xC0 with green and blue
                          // below 0x40. For example, 0xFF2020 counts.
                          return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 &&
                                 (p & 0xFF) < 0x40;
                        }),
            10);
}

// A text longer than the sub label's box is cut off at the box, as a
// static control's is: the progress bar below it stays readable.
TEST_F(GtkKeploViewTest, LongOutcomeIsCutOffAtTheSubLabelsBox) {
  ShowAt(100, 100);
  view_->EnterProgressLayout();
  view_->SetProgress(45);
  view_->ShowOutcome(
      u"일시적인 네트워크 오류로 인해 완료하지 못했습니다.\n"
      u"다음에 다시 시도하겠습니다.");
  // Saves an image of the window named long_outcome_ko.
  Screenshot(view_->window(), "long_outcome_ko");
  const auto red = [](uint32_t p) {
    return (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
  };
  namespace l = keplo_layout;
  EXPECT_GT(CountPixels(WindowPixels(view_->window(), l::kSubLabel), red), 10);
  // The strip from the sub label's bottom down to the progress bar's bottom must have no red
  // pixel, which shows the extra lines were clipped.
  const Rect below{l::kSubLabel.left, l::kSubLabel.bottom, l::kSubLabel.right,
                   l::kProgress.bottom};
  EXPECT_EQ(CountPixels(WindowPixels(view_->window(), below), red), 0);
}

TEST_F(GtkKeploViewTest,
       OpacityFollowsTheLayeredModelWindowOnlyWithACompositor) {
  static const struct {
    bool composited;
    double at_zero, at_120;
  } kCases[] = {{true, 0.0, 120 / 255.0}, {false, 1.0, 1.0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.composited);
    Make(c.composited);
    EXPECT_EQ(windows().SupportsLayeredWindows(), c.composited);
    windows().SetExStyle(hwnd_, windows().GetExStyle(hwnd_) | WS_EX_LAYERED);
    windows().SetLayeredAttributes(hwnd_, 0, 0, LWA_ALPHA);
    EXPECT_NEAR(gtk_widget_get_opacity(view_->window()), c.at_zero, 0.01);
    windows().SetLayeredAttributes(hwnd_, 0, 120, LWA_ALPHA);
    EXPECT_NEAR(gtk_widget_get_opacity(view_->window()), c.at_120, 0.01);
    windows().SetExStyle(hwnd_, windows().GetExStyle(hwnd_) & ~WS_EX_LAYERED);
    EXPECT_NEAR(gtk_widget_get_opacity(view_->window()), 1.0, 0.01);
  }
}

TEST_F(GtkKeploViewTest, ReleaseNotesKeepTheirBoldAndItalicRuns) {
  RtfDocument notes;
  notes.runs = {{u"새 기능\n", true, false},
                {u"빠른 ", false, false},
                {u"입력", false, true}};
  view_->ShowReleaseNotes(notes);
  EXPECT_EQ(view_->NotesText(), "새 기능\n빠른 입력");
  GtkTextBuffer* buffer =
      gtk_text_view_get_buffer(GTK_TEXT_VIEW(view_->Control(kCtrlNotes)));
  GtkTextTagTable* tags = gtk_text_buffer_get_tag_table(buffer);
  GtkTextTag* bold = gtk_text_tag_table_lookup(tags, "bold");
  GtkTextTag* italic = gtk_text_tag_table_lookup(tags, "italic");
  static const struct {
    int offset;
    bool bold, italic;
  } kCases[] = {{0, true, false}, {5, false, false}, {8, false, true}};
  for (const auto& c : kCases) {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, c.offset);
    EXPECT_EQ(gtk_text_iter_has_tag(&at, bold), c.bold) << c.offset;
    EXPECT_EQ(gtk_text_iter_has_tag(&at, italic), c.italic) << c.offset;
  }
  // An empty document clears the view.
  view_->ShowReleaseNotes({});
  EXPECT_EQ(view_->NotesText(), "");
}

TEST_F(GtkKeploViewTest, ButtonsAndKeysBecomeCommandsOfTheDialog) {
  if (!HasProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
  view_->SetButtonText(kCmdUpdate, u"Update");
  // Only the label changes: this button still posts kCmdNo.
  view_->SetButtonText(kCmdNo, u"Cancel");
  ShowAt(400, 300);
  ASSERT_TRUE(ClickWidget(view_->Control(kCmdNo)));
  // Each step waits for its command before the next input, so the recorded order matches the input
  // order. Esc arrives as IDCANCEL.
  ASSERT_TRUE(WaitFor([&] { return !commands_.empty(); }));
  ASSERT_TRUE(ClickWidget(view_->Control(kCmdUpdate)));
  ASSERT_TRUE(WaitFor([&] { return commands_.size() == 2; }));
  ASSERT_TRUE(PressKey("Escape"));
  ASSERT_TRUE(WaitFor([&] { return commands_.size() == 3; }));
  EXPECT_EQ(commands_, (std::vector<int>{kCmdNo, kCmdUpdate, IDCANCEL}));
}

}  // namespace
}  // namespace corvane
