/*
 * Logs a message box as one line and answers it at once with the box's first button, without
 * showing anything. ButtonNames and AnswerName give the text for the button set and the answer.
 * OneLine flattens the caption and text so each entry stays on a single line, and MessageBoxLine
 * joins the parts. Show writes that line, flushes it and returns DefaultAnswer. The dialog boxes
 * reuse DefaultAnswer and MessageBoxLine for their fallback and their log.
 */
#include "browser/windows/console_message_boxes.h"

#include "core/text/text_convert.h"

namespace corvane {
namespace {

const char* ButtonNames(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::kOk:
      return "OK";
    case MessageBoxButtons::kOkCancel:
      return "OK/Cancel";
    case MessageBoxButtons::kYesNo:
      return "Yes/No";
    case MessageBoxButtons::kYesNoCancel:
      return "Yes/No/Cancel";
    case MessageBoxButtons::kRetryCancel:
      return "Retry/Cancel";
    case MessageBoxButtons::kAbortRetryIgnore:
      return "Abort/Retry/Ignore";
  }
  // Reached only for a value outside the named enumerators, which gets an empty button list in the
  // line.
  return "";
}

// One line: line breaks of the text become spaces.
std::string OneLine(const std::u16string& text) {
  // Converting first keeps non-ASCII text whole: UTF-8 lead and continuation bytes are all 0x80 or
  // above, so only real CR and LF bytes match.
  std::string line = ToUtf8(text);
  for (char& c : line) {
    // Each byte is replaced on its own, so "\r\n" becomes two spaces.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

int32_t DefaultAnswer(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::kOk:
    case MessageBoxButtons::kOkCancel:
      return IDOK;
    case MessageBoxButtons::kYesNo:
    case MessageBoxButtons::kYesNoCancel:
      return IDYES;
    case MessageBoxButtons::kRetryCancel:
      return IDRETRY;
    case MessageBoxButtons::kAbortRetryIgnore:
      return IDABORT;
  }
  // 0 matches no case in AnswerName, so such a box logs "-> ?".
  return 0;
}

const char* AnswerName(int32_t answer) {
  switch (answer) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
  }
  return "?";
}

std::string MessageBoxLine(const MessageBoxRequest& request, int32_t answer) {
  return "message box \"" + OneLine(request.caption) +
         "\": " + OneLine(request.text) + " [" + ButtonNames(request.buttons) +
         "] -> " + AnswerName(answer);
}

int32_t ConsoleMessageBoxes::Show(const MessageBoxRequest& request) {
  const int32_t answer = DefaultAnswer(request.buttons);
  // The newline is joined onto the line before the single insertion, and the flush makes each box
  // visible in the log at once.
  log_ << MessageBoxLine(request, answer) + "\n" << std::flush;
  return answer;
}

}  // namespace corvane
