// GtkKeploView: the update dialog as a GTK window.
//
// The dialog's window lives in the window model (GtkWindowSystem); this
// view mirrors it on the desktop — place, size, topmost, visibility and
// opacity follow the model window (the fade-in, the lower-right placement,
// the shortened progress layout) — and draws its controls: the icon, the
// bold heading, the sub label (red and left-aligned when it shows the
// outcome), the release notes with their bold and italic runs, the status
// label, the progress bar with its XOR text, and the Update, No and Cancel
// buttons. A pressed button, Esc and the close request become WM_COMMAND
// messages posted to the dialog window. Every text or progress change is
// painted at once, so the window stays current while the dialog thread is
// busy installing.
//
// AskExit shows the modal retry dialog (bold centred message, Retry and
// Cancel) and runs a nested loop of the thread: the main dialog's timers
// and messages go on meanwhile.
//
// Owned by the program (or test); the window system must outlive it.
// GTK thread only (the dialog thread); gtk_init must have succeeded.
#ifndef UPDATER_GTK_GTK_KEPLO_VIEW_H_
#define UPDATER_GTK_GTK_KEPLO_VIEW_H_

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/gtk/window_system/gtk_window_system.h"
#include "platform/window_model/window_mirror.h"
#include "updater/gtk/gtk_ask_exit_dialog.h"
#include "updater/keplo_view.h"

namespace corvane {

class GtkKeploView : public KeploView, public WindowMirror {
 public:
  explicit GtkKeploView(GtkWindowSystem& system);
  ~GtkKeploView() override;
  GtkKeploView(const GtkKeploView&) = delete;
  GtkKeploView& operator=(const GtkKeploView&) = delete;

  // KeploView.
  void OnDialogCreated(Hwnd dialog) override;
  void SetTitle(const std::u16string& text) override;
  void SetButtonText(int32_t id, const std::u16string& text) override;
  void SetHeading(const std::u16string& text) override;
  void SetSubLabel(const std::u16string& text) override;
  void SetStatusText(const std::u16string& text) override;
  void SetProgress(int64_t position) override;
  void EnableControl(int32_t id, bool enable) override;
  void EnterProgressLayout() override;
  void ShowOutcome(const std::u16string& text) override;
  void ShowReleaseNotes(const RtfDocument& notes) override;
  // Visibility and opacity come from the model window (Apply).
  void SetVisible(bool) override {}
  void SetOpacity(uint8_t) override {}
  AskExitAnswer AskExit(const AskExitTexts& texts,
                        const std::function<bool()>& abandon) override;

  // WindowMirror.
  void Apply(const MirroredState& state) override;
  void Activate() override;
  void Destroyed() override;

  // --- For tests and tools that drive the window ---
  GtkWidget* window() const { return window_; }
  // The control with that dialog id: 1001, 1007, 3 (buttons), 1000 (the
  // release notes' text view), 1003, 1005, 1006 (labels), 1004 (progress).
  GtkWidget* Control(int32_t id) const;
  // The text of label 1003, 1005 or 1006 (UTF-8).
  std::string LabelText(int32_t id) const;
  // The release notes as shown (UTF-8).
  std::string NotesText() const;
  bool outcome_shown() const { return outcome_shown_; }
  bool progress_layout() const { return progress_layout_; }
  int64_t progress_position() const { return progress_; }
  // The retry dialog and its buttons while it is shown (null otherwise).
  GtkWidget* ask_window() const { return ask_ ? ask_->window() : nullptr; }
  GtkWidget* ask_button(AskExitAnswer answer) const;
  // Called once the retry dialog is on screen, inside its nested loop's
  // task (a test sends its input from there).
  void set_on_ask_shown(std::function<void()> f) {
    on_ask_shown_ = std::move(f);
  }

 private:
  void Build();
  GtkWidget* AddLabel(const Rect& where);
  GtkWidget* AddButton(const Rect& where, int32_t command);
  void Place(GtkWidget* widget, const Rect& where);
  void PostCommand(int32_t id);
  GtkWidget* Button(int32_t id) const;

  static void OnButtonClicked(GtkButton* button, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnDrawProgress(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnDrawIcon(GtkWidget* widget, cairo_t* cr, gpointer);

  GtkWindowSystem& system_;
  Hwnd dialog_;
  GtkWidget* window_ = nullptr;
  GtkWidget* layout_ = nullptr;
  GtkWidget* icon_ = nullptr;
  GtkWidget* heading_ = nullptr;
  GtkWidget* sub_label_ = nullptr;
  GtkWidget* status_ = nullptr;
  GtkWidget* notes_scroll_ = nullptr;
  GtkWidget* notes_ = nullptr;
  GtkWidget* progress_bar_ = nullptr;
  GtkWidget* update_ = nullptr;
  GtkWidget* no_ = nullptr;
  GtkWidget* cancel_ = nullptr;
  GtkTextTag* bold_tag_ = nullptr;
  GtkTextTag* italic_tag_ = nullptr;
  int64_t progress_ = 0;
  bool suppress_progress_text_ = true;
  bool progress_layout_ = false;
  bool outcome_shown_ = false;
  GtkAskExitDialog* ask_ = nullptr;       // while AskExit runs
  std::optional<MirroredState> applied_;  // the model state shown
  std::function<void()> on_ask_shown_;
};

}  // namespace corvane

#endif  // UPDATER_GTK_GTK_KEPLO_VIEW_H_
