/*
 * Shows a modal dialog with a message and Retry and Cancel buttons over a parent window, and
 * returns the user's choice. The constructor builds the window once. Run shows it and runs the
 * window manager's modal loop until a button, closing the window or Escape sets answer_, or until
 * abandon() returns true; then it hides the window. The static signal handlers get the dialog as
 * user data and only record an answer, so the dialog must outlive its window, which the destructor
 * destroys.
 */
#include "updater/gtk/gtk_ask_exit_dialog.h"

#include "core/text/text_convert.h"
#include "updater/gtk/gtk_paint.h"
#include "updater/gtk/keplo_layout.h"

namespace corvane {

GtkAskExitDialog::GtkAskExitDialog(const KeploView::AskExitTexts& texts,
                                   GtkWidget* parent) {
  namespace l = keplo_layout;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_style_context_add_class(gtk_widget_get_style_context(window_),
                              kKeploStyleClass);
  gtk_window_set_title(window, ToUtf8(texts.title).c_str());
  gtk_window_set_modal(window, TRUE);
  // Without a parent the dialog is tied to no window but is still modal and kept above.
  if (parent) gtk_window_set_transient_for(window, GTK_WINDOW(parent));
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  GdkPixbuf* icon = MakeKeploIconPixbuf(kWindowIconSize);
  gtk_window_set_icon(window, icon);
  // gtk_window_set_icon takes its own reference, so the creation reference is dropped here.
  g_object_unref(icon);

  GtkWidget* layout = NewPixelLayout(l::kAskDialog);
  gtk_container_add(GTK_CONTAINER(window_), layout);
  GtkWidget* message = gtk_label_new(ToUtf8(texts.message).c_str());
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_label_set_xalign(GTK_LABEL(message), 0.5);
  gtk_label_set_yalign(GTK_LABEL(message), 0);
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(message), PANGO_WRAP_WORD_CHAR);
  // A maximum of one character stops the label asking for its natural one-line width, so it wraps
  // at the width the layout gives it.
  gtk_label_set_max_width_chars(GTK_LABEL(message), 1);  // wrap at the width
  SetLabelStyle(message, /*bold=*/true, /*red=*/false);
  PutAt(layout, message, l::kAskMessage);
  retry_ = gtk_button_new_with_label(ToUtf8(texts.retry).c_str());
  cancel_ = gtk_button_new_with_label(ToUtf8(texts.cancel).c_str());
  PutAt(layout, retry_, l::kAskRetry);
  PutAt(layout, cancel_, l::kAskCancel);

  g_signal_connect(retry_, "clicked", G_CALLBACK(&OnRetry), this);
  g_signal_connect(cancel_, "clicked", G_CALLBACK(&OnCancel), this);
  // Closing the window and pressing Escape both count as Cancel.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&OnDelete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&OnKey), this);
  // Needed for gtk_widget_grab_default in Run, which makes Retry the window's default button.
  gtk_widget_set_can_default(retry_, TRUE);
}

GtkAskExitDialog::~GtkAskExitDialog() { gtk_widget_destroy(window_); }

GtkWidget* GtkAskExitDialog::button(AskExitAnswer answer) const {
  switch (answer) {
    case AskExitAnswer::kRetry:
      return retry_;
    case AskExitAnswer::kCancel:
      return cancel_;
  }
  // Reached only for a value outside the two enumerators.
  return nullptr;
}

AskExitAnswer GtkAskExitDialog::Run(WindowManager& windows,
                                    const std::function<bool()>& abandon,
                                    const std::function<void()>& on_shown) {
  gtk_widget_show_all(window_);
  gtk_widget_grab_default(retry_);
  gtk_widget_grab_focus(retry_);
  gtk_window_present(GTK_WINDOW(window_));
  // on_shown runs only after the window is shown, focused on Retry and repainted.
  RepaintNow(window_);
  if (on_shown) on_shown();
  // The loop checks this condition; abandon lets the caller end the dialog from outside without an
  // answer.
  windows.RunModalLoop([&] { return answer_.has_value() || abandon(); });
  gtk_widget_hide(window_);
  // An abandoned dialog with no answer counts as Cancel.
  return answer_.value_or(AskExitAnswer::kCancel);
}

void GtkAskExitDialog::OnRetry(GtkButton*, gpointer self) {
  static_cast<GtkAskExitDialog*>(self)->answer_ = AskExitAnswer::kRetry;
}

void GtkAskExitDialog::OnCancel(GtkButton*, gpointer self) {
  static_cast<GtkAskExitDialog*>(self)->answer_ = AskExitAnswer::kCancel;
}

gboolean GtkAskExitDialog::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkAskExitDialog*>(self)->answer_ = AskExitAnswer::kCancel;
  // TRUE stops the default handler, so the window is not destroyed here; Run hides it and the
  // destructor destroys it.
  return TRUE;
}

gboolean GtkAskExitDialog::OnKey(GtkWidget*, GdkEventKey* event,
                                 gpointer self) {
  // Other keys return FALSE so GTK handles them as usual.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<GtkAskExitDialog*>(self)->answer_ = AskExitAnswer::kCancel;
  return TRUE;
}

}  // namespace corvane
