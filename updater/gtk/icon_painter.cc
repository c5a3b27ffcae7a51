/*
 * Draws the icon in a 32-unit design grid scaled to the requested size. It paints a rounded tile
 * with a vertical gradient and a dark outline, then a white arrow, then a stroked tray below it.
 * The cairo state is saved and restored, so the caller's transform, source and line settings are
 * unchanged afterwards.
 */
#include "updater/gtk/icon_painter.h"

#include <cmath>

namespace corvane {

void PaintKeploIcon(cairo_t* cr, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // For size 48 the factor is 1.5, so the 32-unit grid fills 48 pixels.
  cairo_scale(cr, size / 32.0, size / 32.0);

  // The tile: a rounded square, lighter at the top.
  const double r = 6;
  cairo_new_sub_path(cr);
  // Corners are inset by 1 unit, so the tile spans 1 to 31 and its 1-unit outline stays inside the
  // square. The arcs run clockwise from the top right.
  cairo_arc(cr, 32 - r - 1, r + 1, r, -M_PI / 2, 0);
  cairo_arc(cr, 32 - r - 1, 32 - r - 1, r, 0, M_PI / 2);
  cairo_arc(cr, r + 1, 32 - r - 1, r, M_PI / 2, M_PI);
  cairo_arc(cr, r + 1, r + 1, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  // The gradient runs from the tile's top edge (y 1) to its bottom edge (y 31).
  cairo_pattern_t* tile = cairo_pattern_create_linear(0, 1, 0, 31);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0.36, 0.68, 0.98);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0.05, 0.33, 0.75);
  cairo_set_source(cr, tile);
  // Keeps the path so the outline strokes the same shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(tile);
  cairo_set_source_rgb(cr, 0.03, 0.22, 0.55);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  // The arrow.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 13, 6);
  cairo_line_to(cr, 19, 6);
  cairo_line_to(cr, 19, 15);
  cairo_line_to(cr, 24, 15);
  cairo_line_to(cr, 16, 23);
  cairo_line_to(cr, 8, 15);
  cairo_line_to(cr, 13, 15);
  cairo_close_path(cr);
  cairo_fill(cr);

  // The tray.
  cairo_set_line_width(cr, 2.5);
  // Round caps and joins soften the tray's ends and corners.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 7, 22);
  cairo_line_to(cr, 7, 26);
  cairo_line_to(cr, 25, 26);
  cairo_line_to(cr, 25, 22);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace corvane
