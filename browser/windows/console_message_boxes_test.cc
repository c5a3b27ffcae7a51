/*
 * Checks that every button set is answered with its first button and written as exactly one log
 * line, and that non-ASCII text survives while line breaks turn into spaces.
 */
#include "browser/windows/console_message_boxes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvane {
namespace {

TEST(ConsoleMessageBoxesTest, EachBoxIsOneLineAnsweredWithItsFirstButton) {
  static const struct {
    MessageBoxButtons buttons;
    int32_t answer;
    const char* line;
  } kCases[] = {
      {MessageBoxButtons::kOk, IDOK, "message box \"C\": T [OK] -> OK"},
      {MessageBoxButtons::kOkCancel, IDOK,
       "message box \"C\": T [OK/Cancel] -> OK"},
      {MessageBoxButtons::kYesNo, IDYES,
       "message box \"C\": T [Yes/No] -> Yes"},
      {MessageBoxButtons::kYesNoCancel, IDYES,
       "message box \"C\": T [Yes/No/Cancel] -> Yes"},
      {MessageBoxButtons::kRetryCancel, IDRETRY,
       "message box \"C\": T [Retry/Cancel] -> Retry"},
      {MessageBoxButtons::kAbortRetryIgnore, IDABORT,
       "message box \"C\": T [Abort/Retry/Ignore] -> Abort"},
  };
  for (const auto& c : kCases) {
    // A fresh stream for each case, so log.str() holds only that case's line.
    std::ostringstream log;
    ConsoleMessageBoxes boxes(log);
    MessageBoxRequest request;
    request.caption = u"C";
    request.text = u"T";
    request.buttons = c.buttons;
    // Streaming the expected line names the failing case in the message.
    EXPECT_EQ(boxes.Show(request), c.answer) << c.line;
    EXPECT_EQ(log.str(), std::string(c.line) + "\n");
  }
}

TEST(ConsoleMessageBoxesTest, KoreanTextStaysWholeAndLineBreaksAreFlattened) {
  std::ostringstream log;
  ConsoleMessageBoxes boxes(log);
  MessageBoxRequest request;
  request.caption = u"안내";
  // "\r\n" here becomes two spaces and the lone "\n" becomes one, as the expected line shows.
  request.text = u"첫 줄\r\n둘째 줄\n끝";
  EXPECT_EQ(boxes.Show(request), IDOK);
  // The request's buttons are left at their default, which this expectation shows as a single OK
  // button.
  EXPECT_EQ(log.str(), "message box \"안내\": 첫 줄  둘째 줄 끝 [OK] -> OK\n");
}

}  // namespace
}  // namespace corvane
