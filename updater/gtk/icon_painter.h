// The updater's icon: a rounded blue tile with a white arrow pointing down
// into a tray. Drawn with cairo at any size, for the dialog's icon control
// and the window icon.
//
// Pure drawing; any thread, no display needed.
#ifndef UPDATER_GTK_ICON_PAINTER_H_
#define UPDATER_GTK_ICON_PAINTER_H_

#include <cairo.h>

namespace corvane {

// Paints the icon into the square (x, y, size × size) of cr.
void PaintKeploIcon(cairo_t* cr, double x, double y, double size);

}  // namespace corvane

#endif  // UPDATER_GTK_ICON_PAINTER_H_
