/*
 * Renders the update dialog as terminal lines: setters store their texts, and SetVisible prints
 * the stored title, heading, sub label and notes, then the question. Input lines become WM_COMMAND
 * messages posted to the dialog. Lines typed before a question is open wait in a bounded queue,
 * which SetVisible and AskExit drain. The progress bar is redrawn in place and is ended with a
 * line end before any other output.
 */
#include "updater/text_keplo_view.h"

#include <algorithm>

#include "core/text/text_case.h"
#include "core/text/text_convert.h"
#include "updater/keplo_ids.h"

namespace corvane {
namespace {

constexpr int kBarWidth = 40;

// Drops surrounding spaces, tabs and line ends and lowercases, so " YES \r" compares as "yes"; a
// blank line becomes empty.
std::string Trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  size_t end = line.find_last_not_of(" \t\r\n");
  return AsciiLower(line.substr(begin, end - begin + 1));
}

}  // namespace

std::string TextKeploView::ProgressLine(int64_t position) {
  const int64_t p = std::clamp<int64_t>(position, 0, 100);
  // Integer division floors the share: 45 fills 18 of the 40 cells and 99 fills 39.
  const int64_t filled = p * kBarWidth / 100;
  std::string line = "[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarWidth - filled), '.');
  line += "] " + std::to_string(p) + "%";
  return line;
}

void TextKeploView::PrintLine(const std::u16string& text) {
  // Without this, a bar left open would run into the text.
  EndProgressLine();
  out_ << ToUtf8(text) << "\n" << std::flush;
}

void TextKeploView::EndProgressLine() {
  if (progress_open_) out_ << "\n";
  progress_open_ = false;
  // -1 makes the next SetProgress print even when its percent equals the last one.
  last_percent_ = -1;
}

void TextKeploView::SetHeading(const std::u16string& text) {
  if (text == heading_) return;
  heading_ = text;
  if (visible_) PrintLine(text);
}

void TextKeploView::SetStatusText(const std::u16string& text) {
  if (visible_) PrintLine(text);
}

void TextKeploView::SetProgress(int64_t position) {
  if (!visible_ || !progress_layout_) return;
  const int64_t percent = std::clamp<int64_t>(position, 0, 100);
  if (percent == last_percent_) return;
  last_percent_ = percent;
  // The carriage return puts each bar over the previous one on the same line.
  out_ << "\r" << ProgressLine(percent) << std::flush;
  progress_open_ = true;
}

void TextKeploView::ShowOutcome(const std::u16string& text) {
  if (visible_) PrintLine(u"! " + text);
}

void TextKeploView::ShowReleaseNotes(const RtfDocument& notes) {
  notes_ = notes.PlainText();
}

void TextKeploView::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (!visible) {
    EndProgressLine();
    return;
  }
  PrintLine(u"== " + title_ + u" ==");
  PrintLine(heading_);
  if (!progress_layout_) {
    // A single space counts as no sub label.
    if (!sub_label_.empty() && sub_label_ != u" ") PrintLine(sub_label_);
    if (!notes_.empty()) PrintLine(notes_);
    out_ << "Update now? [y/n]: " << std::flush;
    // Answers typed before the prompt appeared are taken now.
    TakeEarlyLines();
  }
}

void TextKeploView::TakeEarlyLines() {
  // Stops as soon as the question or the retry dialog has its answer, which leaves later lines
  // queued for the next question.
  while (!early_lines_.empty() &&
         (Asking() || (in_retry_ && !retry_answer_.has_value()))) {
    std::string line = std::move(early_lines_.front());
    early_lines_.pop_front();
    OnInputLine(line);
  }
}

void TextKeploView::OnInputLine(const std::string& line) {
  const std::string answer = Trimmed(line);
  if (echo_answers_ && (in_retry_ || Asking())) out_ << line << "\n";
  if (in_retry_) {
    if (answer == "r") retry_answer_ = AskExitAnswer::kRetry;
    if (answer == "c") retry_answer_ = AskExitAnswer::kCancel;
    return;
  }
  if (!Asking()) {
    // Lines past the sixteenth are dropped.
    constexpr size_t kMaxEarlyLines = 16;
    if (early_lines_.size() < kMaxEarlyLines) {
      early_lines_.push_back(line);
    }
    return;
  }
  if (answer == "y" || answer == "yes") {
    answered_ = true;
    windows_.PostMessage(dialog_, WM_COMMAND, kCmdUpdate, 0);
  } else if (answer == "n" || answer == "no") {
    answered_ = true;
    windows_.PostMessage(dialog_, WM_COMMAND, kCmdNo, 0);
  } else {
    out_ << "Please answer y or n: " << std::flush;
  }
}

void TextKeploView::OnInputEnd() {
  input_ended_ = true;
  if (in_retry_) retry_answer_ = AskExitAnswer::kCancel;
}

AskExitAnswer TextKeploView::AskExit(const AskExitTexts& texts,
                                     const std::function<bool()>& abandon) {
  PrintLine(u"== " + texts.title + u" ==");
  PrintLine(texts.message);
  out_ << "[r] " << ToUtf8(texts.retry) << "  [c] " << ToUtf8(texts.cancel)
       << ": " << std::flush;
  in_retry_ = true;
  retry_answer_.reset();
  TakeEarlyLines();
  // Once the input has ended the answer is Cancel, even over a line given ahead.
  if (input_ended_) retry_answer_ = AskExitAnswer::kCancel;
  windows_.RunModalLoop([&] { return retry_answer_.has_value() || abandon(); });
  in_retry_ = false;
  out_ << "\n";
  // Cancel also when abandon ended the loop without an answer.
  return retry_answer_.value_or(AskExitAnswer::kCancel);
}

}  // namespace corvane
