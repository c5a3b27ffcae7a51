// TextKeploView: the update dialog on a terminal.
//
// Nothing is printed while the dialog is hidden (the run only checks for an
// update then). Once it shows, the view prints the title, heading, sub label
// and release notes (as plain text), then every change of the heading, the
// status label and the outcome, and a one-line progress bar while the bundle
// downloads. The user's answer arrives as lines (OnInputLine, posted to the
// dialog thread by whoever reads the input): "y" or "yes" is Update, "n" or
// "no" is No; in the retry dialog "r" is Retry and "c" is Cancel. The end of
// the input (OnInputEnd) is no answer to the question (the run's one-hour
// limit then applies) and Cancel in the retry dialog. Lines that arrive
// before their question is asked wait for it, so answers can be given
// ahead (piped input).
//
// Owned by the program; used on the dialog thread only.
#ifndef UPDATER_TEXT_KEPLO_VIEW_H_
#define UPDATER_TEXT_KEPLO_VIEW_H_

#include <deque>
#include <optional>
#include <ostream>
#include <string>

#include "platform/api/window/window_manager.h"
#include "updater/keplo_view.h"

namespace corvane {

class TextKeploView : public KeploView {
 public:
  // echo_answers: print each answer after its prompt (for input that is
  // not a terminal, which echoes by itself).
  TextKeploView(WindowManager& windows, std::ostream& out,
                bool echo_answers = false)
      : windows_(windows), out_(out), echo_answers_(echo_answers) {}

  void OnInputLine(const std::string& line);
  void OnInputEnd();

  void OnDialogCreated(Hwnd dialog) override { dialog_ = dialog; }
  void SetTitle(const std::u16string& text) override { title_ = text; }
  void SetButtonText(int32_t, const std::u16string&) override {}
  void SetHeading(const std::u16string& text) override;
  void SetSubLabel(const std::u16string& text) override { sub_label_ = text; }
  void SetStatusText(const std::u16string& text) override;
  void SetProgress(int64_t position) override;
  void EnableControl(int32_t, bool) override {}
  void EnterProgressLayout() override { progress_layout_ = true; }
  void ShowOutcome(const std::u16string& text) override;
  void ShowReleaseNotes(const RtfDocument& notes) override;
  void SetVisible(bool visible) override;
  void SetOpacity(uint8_t) override {}
  AskExitAnswer AskExit(const AskExitTexts& texts,
                        const std::function<bool()>& abandon) override;

  // The progress bar line for a position (0 to 100, clamped).
  static std::string ProgressLine(int64_t position);

 private:
  void PrintLine(const std::u16string& text);
  void EndProgressLine();
  void TakeEarlyLines();
  bool Asking() const {
    return visible_ && !progress_layout_ && !in_retry_ && !answered_;
  }

  WindowManager& windows_;
  std::ostream& out_;
  bool echo_answers_;
  Hwnd dialog_;
  std::u16string title_, heading_, sub_label_, notes_;
  bool visible_ = false;
  bool progress_layout_ = false;
  bool progress_open_ = false;  // a progress line without its line end
  int64_t last_percent_ = -1;
  bool in_retry_ = false;
  bool answered_ = false;  // the question got its answer
  bool input_ended_ = false;
  std::optional<AskExitAnswer> retry_answer_;
  std::deque<std::string> early_lines_;  // typed before a question
};

}  // namespace corvane

#endif  // UPDATER_TEXT_KEPLO_VIEW_H_
