// What the bundle installation and the browser shutdown share with the
// update run: the run's outcome values, and the status line of the dialog.
//
// The run owns one RunRecord for the whole process and passes it to each
// operation; the dialog implements InstallView. Both are used on the
// dialog's thread only.
#ifndef UPDATER_INSTALL_VIEW_H_
#define UPDATER_INSTALL_VIEW_H_

#include <string>

namespace corvane {

// The run's values that installation reads and writes; they travel to the
// service in the result report.
struct RunRecord {
  int result_code = 100;          // stage reached (see the run's table)
  std::string last_error = "no";  // last error text
  std::string last_event;         // code of the last notable event
  int keep_running = 1;           // 0 once any cancel path was taken
};

// The dialog's status line and its texts.
class InstallView {
 public:
  virtual ~InstallView() = default;
  // The display text n in the run's language (TextTable[textBase + n]).
  virtual std::u16string Text(int n) = 0;
  // Sets the status label; it repaints at once.
  virtual void SetStatusText(const std::u16string& text) = 0;
  // Sets the status label and the progress bar position (0 to 100).
  virtual void SetStatus(const std::u16string& text, int position) = 0;
};

// Display text numbers used here.
inline constexpr int kTextInstalling = 12;      // status while installing
inline constexpr int kTextExtractingFile = 15;  // followed by a file name
inline constexpr int kTextClosingBrowser = 11;  // followed by dots

}  // namespace corvane

#endif  // UPDATER_INSTALL_VIEW_H_
