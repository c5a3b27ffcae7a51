// Painting helpers of the GTK front end: the dialogs' look (fonts, compact
// buttons), the theme's colours for the progress bar, and the immediate
// repaint that keeps a window current while its thread is busy.
//
// GTK thread only.
#ifndef UPDATER_GTK_GTK_PAINT_H_
#define UPDATER_GTK_GTK_PAINT_H_

#include <gtk/gtk.h>

#include "platform/api/window/window_types.h"
#include "updater/gtk/progress_painter.h"

namespace corvane {

// The CSS class of the updater's windows.
inline constexpr char kKeploStyleClass[] = "keplo";

// Installs the updater's style for windows of class kKeploStyleClass on
// the default screen (once per process).
void InstallKeploStyle();

// Lays out and paints widget's window now, without returning to the main
// loop, and sends the drawing to the display. Handles the display's pending
// events (a click is only posted) but runs nothing else of the loop.
// Nothing when the window is not mapped.
void RepaintNow(GtkWidget* widget);

// The theme's button-face (window background) and highlight (selection)
// colours, with the classic desktop's values where the theme has none.
ProgressColors ThemeProgressColors(GtkWidget* widget);

// A label's look: the dialog's tight lines; bold is the heavy weight, red
// the outcome's colour.
void SetLabelStyle(GtkWidget* label, bool bold, bool red);

// A container that places its children at pixel rectangles and takes
// size's width and height (its own minimum is nothing, so a window can be
// shorter than what it holds).
GtkWidget* NewPixelLayout(const Rect& size);
// Puts widget into layout at where (its size request included).
void PutAt(GtkWidget* layout, GtkWidget* widget, const Rect& where);

// The size the windows' icon is drawn at.
inline constexpr int kWindowIconSize = 48;
// The window icon, drawn at size × size.
GdkPixbuf* MakeKeploIconPixbuf(int size);

}  // namespace corvane

#endif  // UPDATER_GTK_GTK_PAINT_H_
