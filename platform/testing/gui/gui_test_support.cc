/*
 * Helpers for GTK tests on an X11 display: a scoped signal connection, detection of the display
 * and of external programs, and input and screenshots carried out by spawning xdotool and
 * ImageMagick's import through RunProgram. Widget geometry comes from GTK allocations and window
 * origins, the X id of a widget's toplevel window is passed to the external tools, and pixels are
 * read back from the X server through a GdkPixbuf.
 */
#include "platform/testing/gui/gui_test_support.h"

#include <gdk/gdkx.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace corvane {

ScopedSignal::ScopedSignal(gpointer object, const char* signal,
                           std::function<void()> f)
    : object_(object), f_(std::move(f)) {
  // The extra reference keeps the object alive until the destructor has disconnected the handler.
  g_object_ref(object_);
  handler_ =
      g_signal_connect_swapped(object_, signal, G_CALLBACK(+[](gpointer self) {
                                 static_cast<ScopedSignal*>(self)->f_();
                               }),
                               this);
}

ScopedSignal::~ScopedSignal() {
  g_signal_handler_disconnect(object_, handler_);
  g_object_unref(object_);
}

bool GuiAvailable() {
  // The static is initialised once, so gtk_init_check runs only on the first call; an X11 display
  // is required because the other helpers work with X window ids.
  static const bool available = gtk_init_check(nullptr, nullptr) &&
                                GDK_IS_X11_DISPLAY(gdk_display_get_default());
  return available;
}

bool HasProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string folders = path;
  size_t begin = 0;
  // Using <= means an empty last entry after a trailing colon is still tried; for PATH
  // /usr/bin:/bin and name xdotool the candidates are /usr/bin/xdotool, then /bin/xdotool.
  while (begin <= folders.size()) {
    size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate =
        folders.substr(begin, end - begin) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    begin = end + 1;
  }
  return false;
}

bool RunProgram(const std::string& program,
                const std::vector<std::string>& args) {
  // argv[0] is the program name itself; the strings are copied into all because argv needs
  // non-const char pointers.
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawnp searches PATH for the program, and the child gets this process's environment.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(),
                   environ) != 0) {
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal fails just like a nonzero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

std::string Xid(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  // Empty when the toplevel has no GdkWindow yet, as before it is realised.
  if (!window) return {};
  return std::to_string(GDK_WINDOW_XID(window));
}

}  // namespace

Rect WidgetRect(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  // The origin is the widget's position in its toplevel's coordinates, not on the screen.
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0,
                                   0, &x, &y);
  return Rect::FromOriginSize({x, y}, {a.width, a.height});
}

Rect ScreenRect(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  if (!window) return {};
  int x = 0, y = 0;
  // gdk_window_get_origin gives the position in root window coordinates.
  gdk_window_get_origin(window, &x, &y);
  return Rect::FromOriginSize(
      {x, y}, {gdk_window_get_width(window), gdk_window_get_height(window)});
}

bool ClickWidget(GtkWidget* widget) {
  const std::string xid = Xid(widget);
  if (xid.empty()) return false;
  const Rect r = WidgetRect(widget);
  // Clicks the centre of the allocation: a widget at left 10 with width 100 is clicked at x 60.
  // --window makes the coordinates relative to the toplevel, and --sync waits for the pointer to
  // get there.
  return RunProgram("xdotool",
                    {"mousemove", "--sync", "--window", xid,
                     std::to_string(r.left + r.width() / 2),
                     std::to_string(r.top + r.height() / 2), "click", "1"});
}

bool PressKey(const std::string& key) {
  return RunProgram("xdotool", {"key", key});
}

std::string Screenshot(GtkWidget* widget, const std::string& name) {
  const std::string xid = Xid(widget);
  if (xid.empty()) return {};
  return ScreenshotWindow(xid, name);
}

std::string ScreenshotWindow(const std::string& xid, const std::string& name) {
  const char* folder = std::getenv("KEPLO_GUI_ARTIFACTS");
  std::string dir = folder && *folder
                        ? folder
                        : std::filesystem::temp_directory_path().string();
  // Throws on failure, since no error_code is passed.
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".png";
  if (!RunProgram("import", {"-window", xid, path})) return {};
  return path;
}

std::vector<uint32_t> WindowPixels(GtkWidget* widget, const Rect& r) {
  std::vector<uint32_t> out;
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  if (!window || r.IsEmpty()) return out;
  // Syncing first lets pending drawing requests reach the X server before the pixels are read.
  gdk_display_sync(gdk_window_get_display(window));
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(window, r.left, r.top, r.width(), r.height());
  if (!pixbuf) return out;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
      // Rows are addressed by the row stride rather than width times channels because pixbuf rows
      // may be padded; a fourth, alpha channel is skipped.
      const guchar* p = data + y * stride + x * channels;
      // Packs red, green and blue as 0xRRGGBB: bytes 255, 0 and 128 give 0xFF0080.
      out.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  }
  g_object_unref(pixbuf);
  return out;
}

}  // namespace corvane
