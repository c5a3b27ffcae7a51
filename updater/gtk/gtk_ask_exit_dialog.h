// GtkAskExitDialog: the modal "close the browser and try again" dialog of
// the GTK front end — the title, a bold centred message, Retry (the
// default button, focused) and Cancel. The close request and Esc answer
// Cancel.
//
// Owned by the caller for one question (GtkKeploView::AskExit); the window
// is destroyed with the object. GTK thread only.
#ifndef UPDATER_GTK_GTK_ASK_EXIT_DIALOG_H_
#define UPDATER_GTK_GTK_ASK_EXIT_DIALOG_H_

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "platform/api/window/window_manager.h"
#include "updater/keplo_view.h"

namespace corvane {

class GtkAskExitDialog {
 public:
  // parent: the window it belongs to (null: none); it stays above it.
  GtkAskExitDialog(const KeploView::AskExitTexts& texts, GtkWidget* parent);
  ~GtkAskExitDialog();
  GtkAskExitDialog(const GtkAskExitDialog&) = delete;
  GtkAskExitDialog& operator=(const GtkAskExitDialog&) = delete;

  // Shows the dialog, calls on_shown (when set) once it is on screen, and
  // runs the thread's modal loop — every other window's messages and
  // timers go on — until the user answers or abandon() is true (then
  // kCancel).
  AskExitAnswer Run(WindowManager& windows,
                    const std::function<bool()>& abandon,
                    const std::function<void()>& on_shown);

  GtkWidget* window() const { return window_; }
  GtkWidget* button(AskExitAnswer answer) const;

 private:
  static void OnRetry(GtkButton*, gpointer self);
  static void OnCancel(GtkButton*, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);

  GtkWidget* window_ = nullptr;
  GtkWidget* retry_ = nullptr;
  GtkWidget* cancel_ = nullptr;
  std::optional<AskExitAnswer> answer_;
};

}  // namespace corvane

#endif  // UPDATER_GTK_GTK_ASK_EXIT_DIALOG_H_
