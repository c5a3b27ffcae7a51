/*
 * Gives the updater's GTK windows their look and keeps them drawn. A CSS provider is installed
 * once per process for windows of class keplo, and labels get a tight line height. Widgets are
 * placed at pixel rectangles, the theme's colours are read for the progress bar, and the window
 * icon is drawn with cairo. RepaintNow handles only the display's queued events, then applies
 * pending resizes and paints at once, so a window stays current while its thread is busy.
 * InstallKeploStyle does nothing until a default screen exists, and a later call tries again.
 */
#include "updater/gtk/gtk_paint.h"

#include "updater/gtk/icon_painter.h"

namespace corvane {
namespace {

// The rules are scoped to window.keplo so other windows keep the theme's look. Zero minimum sizes
// let a button shrink to the rectangle PutAt requests.
constexpr char kCss[] =
    "window.keplo, window.keplo * {"
    "  font-family: \"Noto Sans CJK KR\", \"Noto Sans\", sans-serif;"
    "  font-size: 9pt;"
    "}"
    "window.keplo button {"
    "  min-height: 0; min-width: 0; padding: 0 6px;"
    "}";

// Lines as tight as the dialog font's: the CJK fonts' own line gap would
// push a two-line outcome onto the progress bar.
constexpr double kLineHeight = 0.75;

uint32_t ToRgb(const GdkRGBA& c) {
  auto channel = [](double v) {
    // Clamps to [0, 1] and rounds to the nearest step: 0.5 gives 127.5 + 0.5, which truncates to
    // 128.
    return static_cast<uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255 + 0.5);
  };
  // Packs the channels as 0xRRGGBB: (1, 0.6, 0.2) gives 255, 153 and 51, which is 0xFF9933.
  return (channel(c.red) << 16) | (channel(c.green) << 8) | channel(c.blue);
}

}  // namespace

void InstallKeploStyle() {
  static bool installed = false;
  GdkScreen* screen = gdk_screen_get_default();
  // The flag is set only once a screen exists, so a call made before a display is open can be
  // repeated.
  if (installed || !screen) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(
      screen, GTK_STYLE_PROVIDER(provider),
      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the provider from here on, so the local one is released.
  g_object_unref(provider);
}

void RepaintNow(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!top || !gtk_widget_get_mapped(top)) return;
  // The display's pending events first (only those: no other work of the
  // loop runs here), so that a window just mapped is known to be viewable
  // and can be painted.
  GdkDisplay* display = gtk_widget_get_display(top);
  // Waits until the server has handled every request, so the events those requests cause are
  // queued before the loop below drains them.
  gdk_display_sync(display);
  // Each event returned here is owned by the caller: it is dispatched and then freed.
  while (GdkEvent* event = gdk_display_get_event(display)) {
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  // Applies pending size changes first, so the paint below uses the current layout.
  gtk_container_check_resize(GTK_CONTAINER(top));
  GdkWindow* window = gtk_widget_get_window(top);
  if (!window) return;
  // Paints the window's invalid regions and its children's (TRUE) immediately; the call is
  // deprecated, so the warning is silenced only around it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(window, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gdk_display_flush(display);
}

ProgressColors ThemeProgressColors(GtkWidget* widget) {
  ProgressColors colors;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  GdkRGBA c;
  // When the theme has no such colour, the field keeps its default from ProgressColors.
  if (gtk_style_context_lookup_color(style, "theme_bg_color", &c)) {
    colors.face = ToRgb(c);
  }
  if (gtk_style_context_lookup_color(style, "theme_selected_bg_color", &c)) {
    colors.highlight = ToRgb(c);
  }
  return colors;
}

void SetLabelStyle(GtkWidget* label, bool bold, bool red) {
  PangoAttrList* attributes = pango_attr_list_new();
  // A factor of the font's height, not pixels; it applies to the whole label.
  pango_attr_list_insert(attributes, pango_attr_line_height_new(kLineHeight));
  if (bold) {
    pango_attr_list_insert(attributes,
                           pango_attr_weight_new(PANGO_WEIGHT_HEAVY));
  }
  if (red) {
    pango_attr_list_insert(attributes, pango_attr_foreground_new(0xFFFF, 0, 0));
  }
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  // The label keeps its own reference to the list.
  pango_attr_list_unref(attributes);
}

GtkWidget* NewPixelLayout(const Rect& size) {
  // With null adjustments, GtkLayout creates its own.
  GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(layout, size.width(), size.height());
  return layout;
}

void PutAt(GtkWidget* layout, GtkWidget* widget, const Rect& where) {
  gtk_widget_set_size_request(widget, where.width(), where.height());
  // The position is in the layout's coordinates, taken from where's top-left corner.
  gtk_layout_put(GTK_LAYOUT(layout), widget, where.left, where.top);
}

GdkPixbuf* MakeKeploIconPixbuf(int size) {
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(image);
  // Fills the whole size × size surface from its origin.
  PaintKeploIcon(cr, 0, 0, size);
  cairo_destroy(cr);
  // The pixbuf is a copy, so the surface can be destroyed right after; the caller owns the result.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(image, 0, 0, size, size);
  cairo_surface_destroy(image);
  return pixbuf;
}

}  // namespace corvane
