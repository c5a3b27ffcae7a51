/*
 * Drives TextKeploView against an in-memory window system. The fixture's dialog records the
 * command id of each WM_COMMAND it receives. Because the view posts its answers, each test runs
 * the message loop before it looks at them. Output goes to a string stream that is compared with
 * the expected terminal text.
 */
#include "updater/text_keplo_view.h"

#include <sstream>

#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/window_model/memory_window_system.h"
#include "updater/keplo_ids.h"

namespace corvane {
namespace {

class TextKeploViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowParams params;
    params.dialog = true;
    // LoWord keeps the command id from wparam.
    params.proc = [this](const Message& m) -> std::optional<LRESULT> {
      if (m.message == WM_COMMAND) commands.push_back(LoWord(m.wparam));
      return std::nullopt;
    };
    dialog_ = desktop_.windows().CreateWindow(std::move(params));
    view_.OnDialogCreated(dialog_);
    view_.SetTitle(u"Lumeno Update Manager");
    view_.SetHeading(u"Ready for Update...");
    // A single space, which SetVisible treats as no sub label, so it is never printed.
    view_.SetSubLabel(u" ");
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  std::ostringstream out_;
  TextKeploView view_{desktop_.windows(), out_};
  Hwnd dialog_;
  std::vector<int> commands;
};

TEST_F(TextKeploViewTest, NothingPrintsWhileHidden) {
  view_.SetStatusText(u"Ready for download");
  view_.SetHeading(u"Would you like to update Lumeno?");
  view_.ShowOutcome(u"Failed to Update.");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(TextKeploViewTest, QuestionShowsNotesAndTakesTheAnswer) {
  static const struct {
    const char* line;
    int command;  // 0: none
  } kCases[] = {{"y", kCmdUpdate}, {" YES \r", kCmdUpdate},
                {"n", kCmdNo},     {"no", kCmdNo},
                {"maybe", 0},      {"", 0}};
  RtfDocument notes;
  ReadRtf("{\\rtf1 New\\par things}", &notes);
  view_.ShowReleaseNotes(notes);
  view_.SetHeading(u"Would you like to update Lumeno?");
  view_.SetVisible(true);
  EXPECT_EQ(out_.str(),
            "== Lumeno Update Manager ==\nWould you like to update Lumeno?\n"
            "New\nthings\nUpdate now? [y/n]: ");
  // A fresh view for each case, since a view takes only one answer to its question; "maybe" and
  // the empty line get the prompt again and post nothing.
  for (const auto& c : kCases) {
    std::ostringstream out;
    TextKeploView view(desktop_.windows(), out);
    view.OnDialogCreated(dialog_);
    view.SetVisible(true);
    commands.clear();
    view.OnInputLine(c.line);
    // PostMessage only queues; RunPending delivers the message to the window proc.
    loop_.RunPending();
    if (c.command == 0) {
      EXPECT_TRUE(commands.empty()) << c.line;
    } else {
      EXPECT_EQ(commands, std::vector<int>{c.command}) << c.line;
    }
  }
  // The end of the input is no answer.
  commands.clear();
  // view_ is still asking here, so this shows that the end of the input posts nothing.
  view_.OnInputEnd();
  loop_.RunPending();
  EXPECT_TRUE(commands.empty());
}

TEST_F(TextKeploViewTest, ProgressLayoutPrintsABarAndIgnoresAnswers) {
  view_.EnterProgressLayout();
  view_.SetHeading(u"Waiting for Update.");
  view_.SetVisible(true);
  view_.SetStatusText(u"Ready for download");
  view_.SetProgress(10);
  // The repeated 10 prints nothing; the later status line starts with a line end that closes the
  // bar.
  view_.SetProgress(10);
  view_.SetProgress(45);
  view_.SetStatusText(u"Ending Internet Explorer");
  // No question is open in the progress layout, so the line is queued rather than taken as an
  // answer.
  view_.OnInputLine("y");
  loop_.RunPending();
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(out_.str(),
            "== Lumeno Update Manager ==\nWaiting for Update.\n"
            "Ready for download\n\r" +
                TextKeploView::ProgressLine(10) + "\r" +
                TextKeploView::ProgressLine(45) +
                "\nEnding Internet Explorer\n");
}

TEST_F(TextKeploViewTest, RetryDialogReadsRetryOrCancel) {
  static const struct {
    std::vector<std::string> lines;
    bool end;
    AskExitAnswer answer;
  } kCases[] = {
      {{"x", "r"}, false, AskExitAnswer::kRetry},
      {{"c"}, false, AskExitAnswer::kCancel},
      {{}, true, AskExitAnswer::kCancel},
  };
  // The posted input runs inside AskExit's modal loop; "x" is neither r nor c and is ignored.
  for (const auto& c : kCases) {
    for (const std::string& line : c.lines) {
      loop_.PostTask([this, line] { view_.OnInputLine(line); });
    }
    if (c.end) loop_.PostTask([this] { view_.OnInputEnd(); });
    AskExitAnswer answer = view_.AskExit(
        {u"Lumeno Update Manager", u"Failed to exit.", u"Retry", u"Cancel"},
        [] { return false; });
    EXPECT_EQ(answer, c.answer);
  }
  // After the end of the input, the dialog cancels at once.
  EXPECT_EQ(view_.AskExit({}, [] { return false; }), AskExitAnswer::kCancel);
  EXPECT_NE(out_.str().find("[r] Retry  [c] Cancel: "), std::string::npos);
}

TEST_F(TextKeploViewTest, ProgressLineIsClamped) {
  EXPECT_EQ(TextKeploView::ProgressLine(0),
            "[........................................] 0%");
  EXPECT_EQ(TextKeploView::ProgressLine(45),
            "[##################......................] 45%");
  // 250 clamps to 100 and fills all 40 cells.
  EXPECT_EQ(TextKeploView::ProgressLine(250),
            "[########################################] 100%");
}

TEST_F(TextKeploViewTest, AnswersGivenAheadWaitForTheirQuestion) {
  // Both lines wait while the view is hidden.
  view_.OnInputLine("y");
  view_.OnInputLine("r");
  loop_.RunPending();
  EXPECT_TRUE(commands.empty());
  // Showing the question takes "y", which answers it; "r" stays queued.
  view_.SetVisible(true);
  loop_.RunPending();
  EXPECT_EQ(commands, std::vector<int>{kCmdUpdate});
  // Later lines are not answers to the question any more.
  view_.OnInputLine("n");
  loop_.RunPending();
  EXPECT_EQ(commands, std::vector<int>{kCmdUpdate});
  view_.EnterProgressLayout();
  // The queue now holds "r" then "n"; AskExit takes "r" first and returns Retry.
  EXPECT_EQ(view_.AskExit({}, [] { return false; }), AskExitAnswer::kRetry);
}

TEST_F(TextKeploViewTest, PipedAnswersAreEchoedAfterTheirPrompt) {
  std::ostringstream out;
  TextKeploView view(desktop_.windows(), out, /*echo_answers=*/true);
  view.OnDialogCreated(dialog_);
  // Queued before the prompt, then echoed right after it when SetVisible drains the queue.
  view.OnInputLine("y");
  view.SetVisible(true);
  EXPECT_NE(out.str().find("Update now? [y/n]: y\n"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace corvane
