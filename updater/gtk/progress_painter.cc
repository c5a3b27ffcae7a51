/*
 * Paints the progress bar into an RGB24 surface in two passes. It fills the face colour and a
 * highlight rectangle of truncated width. It then draws the text on a separate black surface in
 * the inverted highlight colour and XORs that surface into the bar pixel by pixel. Black leaves a
 * pixel unchanged under XOR, so only glyph pixels change. ProgressBarText uses a flag owned by the
 * caller, which the first positive fraction clears.
 */
#include "updater/gtk/progress_painter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>

namespace corvane {
namespace {

// Unpacks 0xRRGGBB into cairo's 0 to 1 channels.
void SetColor(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0,
                       ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Draws text centred on one line, in colour, on black.
cairo_surface_t* TextImage(int width, int height, const std::string& text,
                           const PangoFontDescription* font, uint32_t color) {
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(image);
  // A black background leaves every pixel outside the glyphs unchanged under XOR.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // Greyscale antialiasing: a glyph's colour is the text colour scaled by
  // its coverage in every channel, as the XOR combination expects.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* fallback = nullptr;
  if (!font) {
    // The fallback is owned here and freed once the layout is done.
    fallback = pango_font_description_from_string("Sans 9");
    font = fallback;
  }
  pango_layout_set_font_description(layout, font);
  // Keeps the text on one line: any newline is drawn as a glyph instead of breaking.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.c_str(), -1);
  int text_width = 0, text_height = 0;
  pango_layout_get_pixel_size(layout, &text_width, &text_height);
  SetColor(cr, color);
  // Centred with integer division: width 268 and text width 100 give x = 84.
  cairo_move_to(cr, (width - text_width) / 2, (height - text_height) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  if (fallback) pango_font_description_free(fallback);
  cairo_destroy(cr);
  // Flushes so the caller can read the raw pixel data.
  cairo_surface_flush(image);
  return image;
}

}  // namespace

std::string ProgressText(double fraction) {
  char text[64];
  // For example, 0.4567 gives "45.67% complete.".
  std::snprintf(text, sizeof text, "%.2f%% complete.", fraction * 100.0);
  return text;
}

std::string ProgressBarText(double fraction, bool* suppress) {
  // The flag is only ever cleared here, so once a positive fraction has been seen, a later zero
  // shows "0.00% complete.".
  if (fraction > 0) *suppress = false;
  if (*suppress) return {};
  return ProgressText(fraction);
}

void PaintProgressBar(cairo_surface_t* image, double fraction,
                      const std::string& text, const PangoFontDescription* font,
                      ProgressColors colors) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  cairo_t* cr = cairo_create(image);
  SetColor(cr, colors.face);
  cairo_paint(cr);
  // Clamping keeps the fill within 0 to width: 268 × 0.999 = 267.7 truncates to 267 columns.
  const int filled = static_cast<int>(width * std::clamp(fraction, 0.0, 1.0));
  SetColor(cr, colors.highlight);
  cairo_rectangle(cr, 0, 0, filled, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  if (text.empty() || width <= 0 || height <= 0) return;

  cairo_surface_t* text_image =
      TextImage(width, height, text, font, ~colors.highlight & 0xFFFFFF);
  // Flushes pending cairo drawing before the pixels are touched directly.
  cairo_surface_flush(image);
  unsigned char* dst = cairo_image_surface_get_data(image);
  const unsigned char* src = cairo_image_surface_get_data(text_image);
  const int dst_stride = cairo_image_surface_get_stride(image);
  const int src_stride = cairo_image_surface_get_stride(text_image);
  // Both surfaces share width and height, but their strides may differ, so each row is addressed
  // separately.
  for (int y = 0; y < height; ++y) {
    auto* d = reinterpret_cast<uint32_t*>(dst + y * dst_stride);
    auto* s = reinterpret_cast<const uint32_t*>(src + y * src_stride);
    // RGB24 pixels are native-endian 32-bit words whose top byte is unused; the mask clears it.
    for (int x = 0; x < width; ++x) d[x] = (d[x] ^ s[x]) & 0xFFFFFF;
  }
  // Tells cairo the pixels changed behind its back.
  cairo_surface_mark_dirty(image);
  cairo_surface_destroy(text_image);
}

}  // namespace corvane
