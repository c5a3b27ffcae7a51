// The update dialog's progress bar, painted: the bar in the highlight
// colour over the button-face colour, and the text "NN.NN% complete."
// centred on one line in the inverse of the highlight colour, combined
// with the bar by XOR so that it stays readable over both the filled and
// the empty part.
//
// The text is suppressed until a fraction above zero has been painted
// once (a fresh bar at 0 shows none).
//
// Pure drawing on cairo image surfaces; any thread, no display needed.
#ifndef UPDATER_GTK_PROGRESS_PAINTER_H_
#define UPDATER_GTK_PROGRESS_PAINTER_H_

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <string>

namespace corvane {

// Colours as 0xRRGGBB.
struct ProgressColors {
  uint32_t face = 0xF0F0F0;       // the empty part
  uint32_t highlight = 0x3399FF;  // the filled part
};

// "%.2f%% complete." of fraction × 100.
std::string ProgressText(double fraction);

// The text a bar shows at fraction; clears *suppress once a fraction above
// zero is painted, and shows nothing while it is set.
std::string ProgressBarText(double fraction, bool* suppress);

// Paints the bar into image, an RGB24 image surface: its whole area is the
// control's client rectangle. The filled part is width × fraction
// (truncated). font: the control's font (null: the default sans font).
void PaintProgressBar(cairo_surface_t* image, double fraction,
                      const std::string& text, const PangoFontDescription* font,
                      ProgressColors colors);

}  // namespace corvane

#endif  // UPDATER_GTK_PROGRESS_PAINTER_H_
