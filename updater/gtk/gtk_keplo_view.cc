/*
 * Shows the update dialog's model window as a real GTK toplevel. Build creates every control once,
 * at a fixed pixel rectangle in a layout that is sized like the model window. The window itself
 * stays hidden until the mirroring calls Apply with a visible state. The KeploView setters change
 * texts, the progress value and which controls are shown, then repaint at once. Button clicks, Esc
 * and the close request go back to the model window as posted WM_COMMAND messages, but only
 * between OnDialogCreated and Destroyed. AskExit puts a GtkAskExitDialog on the stack and points
 * ask_ at it only while its nested loop runs.
 */
#include "updater/gtk/gtk_keplo_view.h"

#include <algorithm>

#include "core/text/text_convert.h"
#include "platform/api/window/window_messages.h"
#include "updater/gtk/gtk_ask_exit_dialog.h"
#include "updater/gtk/gtk_paint.h"
#include "updater/gtk/icon_painter.h"
#include "updater/gtk/keplo_layout.h"
#include "updater/gtk/progress_painter.h"
#include "updater/keplo_ids.h"

namespace corvane {
namespace {

// AddButton stores each button's command id under this key on the button's GObject data.
// OnButtonClicked reads it back, so one handler serves all three buttons.
constexpr char kCommandKey[] = "corvane-command";

// GTK labels take UTF-8, so the UTF-16 text is converted first. This helper does not repaint; the
// callers do that.
void SetLabel(GtkWidget* label, const std::u16string& text) {
  gtk_label_set_text(GTK_LABEL(label), ToUtf8(text).c_str());
}

}  // namespace

GtkKeploView::GtkKeploView(GtkWindowSystem& system) : system_(system) {
  Build();
}

// Detaching first means the mirroring no longer calls Apply or Activate on a half-destroyed view.
// Destroying the toplevel also destroys every child widget. The two tags were given an extra
// reference in Build; g_clear_object drops it and sets each pointer to null.
GtkKeploView::~GtkKeploView() {
  if (dialog_) system_.mirroring().Detach(dialog_);
  if (window_) gtk_widget_destroy(window_);
  g_clear_object(&bold_tag_);
  g_clear_object(&italic_tag_);
}

void GtkKeploView::Place(GtkWidget* widget, const Rect& where) {
  PutAt(layout_, widget, where);
}

// Returns the label, not its clipping box, so callers can set its text and style directly. The box
// is only used for placement.
GtkWidget* GtkKeploView::AddLabel(const Rect& where) {
  GtkWidget* label = gtk_label_new("");
  SetLabelStyle(label, /*bold=*/false, /*red=*/false);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);  // wrap at the width
  // The label sits in a box of its own that cuts off the lines that do not
  // fit, as a static control does, so a long text never paints over the
  // controls below it.
  GtkWidget* box = NewPixelLayout(where);
  // The label fills the whole box, so it wraps at the box's width, and any lines past the box's
  // height are clipped.
  PutAt(box, label, {0, 0, where.width(), where.height()});
  Place(box, where);
  return label;
}

GtkWidget* GtkKeploView::AddButton(const Rect& where, int32_t command) {
  GtkWidget* button = gtk_button_new_with_label("");
  g_object_set_data(G_OBJECT(button), kCommandKey,
                    GINT_TO_POINTER(static_cast<int>(command)));
  // The view is passed as user data. The buttons die with window_ in the destructor, so the
  // handler never runs on a destroyed view.
  g_signal_connect(button, "clicked", G_CALLBACK(&OnButtonClicked), this);
  Place(button, where);
  return button;
}

void GtkKeploView::Build() {
  namespace l = keplo_layout;
  InstallKeploStyle();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_style_context_add_class(gtk_widget_get_style_context(window_),
                              kKeploStyleClass);
  gtk_window_set_title(GTK_WINDOW(window_), "Update Manager");
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  // No close button is offered, but a close request from the window manager can still arrive;
  // OnDeleteEvent turns it into Cancel.
  gtk_window_set_deletable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  GdkPixbuf* icon = MakeKeploIconPixbuf(kWindowIconSize);
  gtk_window_set_icon(GTK_WINDOW(window_), icon);
  // The window holds its own reference to the icon, so the one returned by MakeKeploIconPixbuf is
  // released here.
  g_object_unref(icon);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&OnDeleteEvent), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&OnKeyPress), this);

  // Starts at the designed dialog size. Apply later sets the layout's size request to the model
  // window's size.
  layout_ = NewPixelLayout(l::kDialog);
  gtk_container_add(GTK_CONTAINER(window_), layout_);

  icon_ = gtk_drawing_area_new();
  // The icon needs no view state, so it gets no user data.
  g_signal_connect(icon_, "draw", G_CALLBACK(&OnDrawIcon), nullptr);
  Place(icon_, l::kIcon);

  heading_ = AddLabel(l::kHeading);
  SetLabelStyle(heading_, /*bold=*/true, /*red=*/false);
  sub_label_ = AddLabel(l::kSubLabel);
  status_ = AddLabel(l::kStatus);

  notes_scroll_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(notes_scroll_),
                                 GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(notes_scroll_),
                                      GTK_SHADOW_IN);
  notes_ = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(notes_), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(notes_), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(notes_), GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(notes_), 3);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(notes_), 3);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(notes_));
  bold_tag_ = gtk_text_buffer_create_tag(buffer, "bold", "weight",
                                         PANGO_WEIGHT_BOLD, nullptr);
  italic_tag_ = gtk_text_buffer_create_tag(buffer, "italic", "style",
                                           PANGO_STYLE_ITALIC, nullptr);
  // The buffer's tag table owns the tags. The extra references keep these pointers valid until the
  // destructor releases them.
  g_object_ref(bold_tag_);
  g_object_ref(italic_tag_);
  gtk_container_add(GTK_CONTAINER(notes_scroll_), notes_);
  Place(notes_scroll_, l::kNotes);

  progress_bar_ = gtk_drawing_area_new();
  g_signal_connect(progress_bar_, "draw", G_CALLBACK(&OnDrawProgress), this);
  Place(progress_bar_, l::kProgress);

  update_ = AddButton(l::kUpdateButton, kCmdUpdate);
  no_ = AddButton(l::kNoButton, kCmdNo);
  cancel_ = AddButton(l::kCancelButton, kCmdCancel);
  // Without can-default, Activate could not make Update the default button.
  gtk_widget_set_can_default(update_, TRUE);

  // The dialog's own texts until the run replaces them.
  gtk_label_set_text(GTK_LABEL(heading_),
                     "최신 버전으로 업데이트 하시겠습니까?");
  gtk_label_set_text(GTK_LABEL(sub_label_),
                     "사용중인 웹브라우저가 종료 됩니다.");
  gtk_label_set_text(GTK_LABEL(status_), "진행중...");
  gtk_button_set_label(GTK_BUTTON(update_), "예");
  gtk_button_set_label(GTK_BUTTON(no_), "아니요");
  gtk_button_set_label(GTK_BUTTON(cancel_), "취소");

  // The question layout; the window itself shows when the model's does.
  gtk_widget_show_all(layout_);
  // show_all reaches only layout_, so window_ stays hidden. The three widgets used only by the
  // progress layout are hidden again right after.
  gtk_widget_hide(status_);
  gtk_widget_hide(progress_bar_);
  gtk_widget_hide(cancel_);
}

// Only the three command ids map to widgets. Any other id gives null, which SetButtonText and
// EnableControl then ignore.
GtkWidget* GtkKeploView::Button(int32_t id) const {
  switch (id) {
    case kCmdUpdate:
      return update_;
    case kCmdNo:
      return no_;
    case kCmdCancel:
      return cancel_;
  }
  return nullptr;
}

GtkWidget* GtkKeploView::Control(int32_t id) const {
  switch (id) {
    case kCtrlNotes:
      return notes_;
    case kCtrlStatus:
      return status_;
    case kCtrlProgress:
      return progress_bar_;
    case kCtrlHeading:
      return heading_;
    case kCtrlSubLabel:
      return sub_label_;
  }
  // Falling back to Button lets one lookup cover both controls and buttons. An unknown id gives
  // null.
  return Button(id);
}

std::string GtkKeploView::LabelText(int32_t id) const {
  GtkWidget* label = Control(id);
  // The notes view, progress bar, buttons and unknown ids all give an empty string, rather than
  // being cast as labels.
  if (!label || !GTK_IS_LABEL(label)) return {};
  return gtk_label_get_text(GTK_LABEL(label));
}

std::string GtkKeploView::NotesText() const {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(notes_));
  GtkTextIter begin, end;
  gtk_text_buffer_get_bounds(buffer, &begin, &end);
  // GTK returns a newly allocated copy, so it is copied into a std::string and freed.
  gchar* text = gtk_text_buffer_get_text(buffer, &begin, &end, FALSE);
  std::string out = text;
  g_free(text);
  return out;
}

GtkWidget* GtkKeploView::ask_button(AskExitAnswer answer) const {
  return ask_ ? ask_->button(answer) : nullptr;
}

// --- KeploView ---

void GtkKeploView::OnDialogCreated(Hwnd dialog) {
  // The handle is kept as the target for PostCommand. Attaching makes the mirroring call Apply,
  // Activate and Destroyed on this view.
  dialog_ = dialog;
  system_.mirroring().Attach(dialog, this);
}

void GtkKeploView::SetTitle(const std::u16string& text) {
  gtk_window_set_title(GTK_WINDOW(window_), ToUtf8(text).c_str());
}

void GtkKeploView::SetButtonText(int32_t id, const std::u16string& text) {
  if (GtkWidget* button = Button(id)) {
    gtk_button_set_label(GTK_BUTTON(button), ToUtf8(text).c_str());
  }
}

void GtkKeploView::SetHeading(const std::u16string& text) {
  SetLabel(heading_, text);
  // The repaint is done right away, not left to the loop, so the text reaches the screen even when
  // the caller does not return to the loop.
  RepaintNow(window_);
}

void GtkKeploView::SetSubLabel(const std::u16string& text) {
  SetLabel(sub_label_, text);
  RepaintNow(window_);
}

void GtkKeploView::SetStatusText(const std::u16string& text) {
  SetLabel(status_, text);
  RepaintNow(window_);
}

void GtkKeploView::SetProgress(int64_t position) {
  // Out-of-range positions are clamped: 150 becomes 100 and -5 becomes 0. queue_draw marks the bar
  // as dirty, and RepaintNow flushes it, so OnDrawProgress sees the new value.
  progress_ = std::clamp<int64_t>(position, 0, 100);
  gtk_widget_queue_draw(progress_bar_);
  RepaintNow(window_);
}

void GtkKeploView::EnableControl(int32_t id, bool enable) {
  // Only buttons can be enabled or disabled; any other id does nothing.
  if (GtkWidget* button = Button(id)) gtk_widget_set_sensitive(button, enable);
}

void GtkKeploView::EnterProgressLayout() {
  // Activate checks this flag so it does not give focus to Update. The No button is not hidden;
  // once the model window shrinks, it sits below the window's edge.
  progress_layout_ = true;
  gtk_widget_hide(notes_scroll_);
  gtk_widget_hide(update_);
  gtk_widget_hide(sub_label_);
  gtk_widget_show(status_);
  gtk_widget_show(progress_bar_);
  gtk_widget_show(cancel_);
  RepaintNow(window_);
}

void GtkKeploView::ShowOutcome(const std::u16string& text) {
  outcome_shown_ = true;
  gtk_widget_hide(status_);
  // The outcome reuses the sub label, which the progress layout hid: it is restyled red and
  // left-aligned, then shown again.
  SetLabelStyle(sub_label_, /*bold=*/false, /*red=*/true);
  gtk_label_set_xalign(GTK_LABEL(sub_label_), 0);
  gtk_label_set_justify(GTK_LABEL(sub_label_), GTK_JUSTIFY_LEFT);
  SetLabel(sub_label_, text);
  gtk_widget_show(sub_label_);
  RepaintNow(window_);
}

void GtkKeploView::ShowReleaseNotes(const RtfDocument& notes) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(notes_));
  // Clears the buffer, so an empty document leaves an empty view.
  gtk_text_buffer_set_text(buffer, "", 0);
  GtkTextIter end;
  for (const RtfRun& run : notes.runs) {
    gtk_text_buffer_get_end_iter(buffer, &end);
    const std::string text = ToUtf8(run.text);
    GtkTextTag* tags[2] = {nullptr, nullptr};
    int count = 0;
    // Tags are passed as a null-terminated list. A run that is only italic gives {italic, null}. A
    // run with neither gives a first null, which ends the list at once.
    if (run.bold) tags[count++] = bold_tag_;
    if (run.italic) tags[count++] = italic_tag_;
    gtk_text_buffer_insert_with_tags(buffer, &end, text.c_str(),
                                     static_cast<int>(text.size()), tags[0],
                                     tags[1], nullptr);
  }
  GtkTextIter begin;
  gtk_text_buffer_get_start_iter(buffer, &begin);
  // Puts the insertion point back at the start of the text after the runs are appended.
  gtk_text_buffer_place_cursor(buffer, &begin);
}

// --- The model window ---

void GtkKeploView::Apply(const MirroredState& state) {
  // Only what changed reaches the window manager (a fade step changes the
  // opacity alone).
  GtkWindow* window = GTK_WINDOW(window_);
  // before holds the previously applied state. On the first call it is empty, so every property is
  // set.
  const std::optional<MirroredState> before = std::move(applied_);
  applied_ = state;
  if (!before || before->rect.origin() != state.rect.origin()) {
    gtk_window_move(window, state.rect.left, state.rect.top);
  }
  if (!before || before->rect.size() != state.rect.size()) {
    // The layout's size request follows the window. Widgets placed below a shorter height fall
    // outside the window.
    gtk_widget_set_size_request(layout_, state.rect.width(),
                                state.rect.height());
    gtk_window_resize(window, state.rect.width(), state.rect.height());
  }
  if (!before || before->topmost != state.topmost) {
    gtk_window_set_keep_above(window, state.topmost);
  }
  const bool translucent = system_.composited() && state.alpha.has_value();
  // Opacity is set on every call, since a fade step changes only the alpha. With a compositor,
  // alpha 120 gives 120/255 ≈ 0.47. Without one, or with no alpha, opacity is 1.0.
  gtk_widget_set_opacity(window_, translucent ? *state.alpha / 255.0 : 1.0);
  // Show or hide only when the visibility actually changes.
  if (state.visible && !gtk_widget_get_visible(window_)) {
    gtk_widget_show(window_);
  } else if (!state.visible && gtk_widget_get_visible(window_)) {
    gtk_widget_hide(window_);
  }
  RepaintNow(window_);
}

void GtkKeploView::Activate() {
  gtk_window_present(GTK_WINDOW(window_));
  // Update gets focus and the default role only in the question layout, and only while it is
  // visible.
  if (!progress_layout_ && gtk_widget_get_visible(update_)) {
    gtk_widget_grab_focus(update_);
    gtk_widget_grab_default(update_);
  }
  RepaintNow(window_);
}

void GtkKeploView::Destroyed() {
  // Clearing the handle stops PostCommand and makes the destructor skip Detach. The window is only
  // hidden; the destructor destroys it.
  dialog_ = Hwnd{};
  gtk_widget_hide(window_);
}

void GtkKeploView::PostCommand(int32_t id) {
  // The message is posted, not sent, so the dialog handles it on a later turn of the loop.
  // Commands after Destroyed are dropped.
  if (dialog_) {
    system_.windows().PostMessage(dialog_, WM_COMMAND, MakeCommandWparam(id),
                                  0);
  }
}

// --- Signals ---

void GtkKeploView::OnButtonClicked(GtkButton* button, gpointer self) {
  const int command =
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kCommandKey));
  static_cast<GtkKeploView*>(self)->PostCommand(command);
}

gboolean GtkKeploView::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  // A close request is the dialog's Cancel, as on the desktop.
  static_cast<GtkKeploView*>(self)->PostCommand(IDCANCEL);
  // Returning TRUE stops GTK's default handler, which would destroy the window.
  return TRUE;
}

gboolean GtkKeploView::OnKeyPress(GtkWidget*, GdkEventKey* event,
                                  gpointer self) {
  // Other keys return FALSE, so GTK's normal handling still gets them.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<GtkKeploView*>(self)->PostCommand(IDCANCEL);
  return TRUE;
}

gboolean GtkKeploView::OnDrawProgress(GtkWidget* widget, cairo_t* cr,
                                      gpointer self) {
  auto* view = static_cast<GtkKeploView*>(self);
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  // Before the widget has a size, nothing is painted.
  if (width <= 0 || height <= 0) return TRUE;
  const double fraction = view->progress_ / 100.0;
  const std::string text =
      ProgressBarText(fraction, &view->suppress_progress_text_);
  PangoFontDescription* font = nullptr;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  gtk_style_context_get(style, gtk_style_context_get_state(style), "font",
                        &font, nullptr);
  // The bar is painted into an off-screen RGB24 image the size of the widget, then copied onto the
  // widget and released.
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  PaintProgressBar(image, fraction, text, font, ThemeProgressColors(widget));
  // The style may supply no font, so the description is freed only when one was returned.
  if (font) pango_font_description_free(font);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  return TRUE;
}

gboolean GtkKeploView::OnDrawIcon(GtkWidget* widget, cairo_t* cr, gpointer) {
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  // Paints a square icon at the top-left, sized to the smaller of the widget's width and height.
  PaintKeploIcon(cr, 0, 0, std::min(width, height));
  return TRUE;
}

// --- The retry dialog ---

AskExitAnswer GtkKeploView::AskExit(const AskExitTexts& texts,
                                    const std::function<bool()>& abandon) {
  // The main window becomes the parent only while it is visible. ask_ points at this stack object
  // only during Run and is reset before returning, so ask_window() is null again afterwards.
  GtkAskExitDialog dialog(texts,
                          gtk_widget_get_visible(window_) ? window_ : nullptr);
  ask_ = &dialog;
  const AskExitAnswer answer =
      dialog.Run(system_.windows(), abandon, on_ask_shown_);
  ask_ = nullptr;
  return answer;
}

}  // namespace corvane
