// KeploView: the update dialog's controls, independent of any toolkit.
//
// CKeploDlg owns the window (messages, timers, position, visibility,
// opacity) and tells its view what the controls show. The text front end
// (text_keplo_view.h) prints it on a terminal; a graphical window
// implements the same interface. Used on the dialog thread only; the view
// is owned by the program and outlives the dialog.
#ifndef UPDATER_KEPLO_VIEW_H_
#define UPDATER_KEPLO_VIEW_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/api/window/window_types.h"
#include "updater/browser_closer.h"
#include "updater/rtf_reader.h"

namespace corvane {

class KeploView {
 public:
  virtual ~KeploView() = default;

  // The dialog window exists; answers go to it as WM_COMMAND messages.
  virtual void OnDialogCreated(Hwnd dialog) = 0;

  virtual void SetTitle(const std::u16string& text) = 0;
  // Button 1001, 1007 or 3.
  virtual void SetButtonText(int32_t id, const std::u16string& text) = 0;
  // Heading label 1005.
  virtual void SetHeading(const std::u16string& text) = 0;
  // Sub label 1006 in its normal form.
  virtual void SetSubLabel(const std::u16string& text) = 0;
  // Status label 1003; it shows at once.
  virtual void SetStatusText(const std::u16string& text) = 0;
  // Progress bar position, 0 to 100 (larger values show as 100).
  virtual void SetProgress(int64_t position) = 0;
  virtual void EnableControl(int32_t id, bool enable) = 0;
  // Hides the release notes, button 1001 and the sub label; shows the
  // status label, the progress bar and button 3.
  virtual void EnterProgressLayout() = 0;
  // Hides the status label and shows text in the sub label, red and
  // left-aligned: the run's outcome.
  virtual void ShowOutcome(const std::u16string& text) = 0;
  // The release notes (an empty document clears them).
  virtual void ShowReleaseNotes(const RtfDocument& notes) = 0;
  // The dialog became visible or hidden.
  virtual void SetVisible(bool visible) = 0;
  // Opacity during the fade-in, 0 to 255.
  virtual void SetOpacity(uint8_t alpha) = 0;

  // The modal "close the browser and try again" dialog with its title,
  // message and button texts. Blocks (running a nested loop) until the user
  // answers or abandon() becomes true (then kCancel).
  struct AskExitTexts {
    std::u16string title, message, retry, cancel;
  };
  virtual AskExitAnswer AskExit(const AskExitTexts& texts,
                                const std::function<bool()>& abandon) = 0;
};

}  // namespace corvane

#endif  // UPDATER_KEPLO_VIEW_H_
