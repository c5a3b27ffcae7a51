// Support of the GTK front end's tests on a display (Xvfb under ctest):
// GTK start-up, the user's input through xdotool, screenshots through
// ImageMagick's import, and pixels read back from the X server.
#ifndef PLATFORM_TESTING_GUI_GUI_TEST_SUPPORT_H_
#define PLATFORM_TESTING_GUI_GUI_TEST_SUPPORT_H_

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/api/window/window_types.h"

namespace corvane {

// Runs a function on a signal of a GObject (one without arguments that
// matter, such as notify::<property>) while it lives.
class ScopedSignal {
 public:
  ScopedSignal(gpointer object, const char* signal, std::function<void()> f);
  ~ScopedSignal();
  ScopedSignal(const ScopedSignal&) = delete;
  ScopedSignal& operator=(const ScopedSignal&) = delete;

 private:
  gpointer object_;
  gulong handler_;
  std::function<void()> f_;
};

// gtk_init_check once per process; false without a usable display.
bool GuiAvailable();
// Whether a program is on the PATH.
bool HasProgram(const std::string& name);
// Runs program with args and waits for it; true when it exited with 0.
bool RunProgram(const std::string& program,
                const std::vector<std::string>& args);

// Clicks the middle of widget with the left button, at coordinates
// relative to its toplevel window (xdotool).
bool ClickWidget(GtkWidget* widget);
// Types one key (an X key name such as "Return" or "Escape") into the
// window that has the focus (xdotool).
bool PressKey(const std::string& key);
// Saves a screenshot of widget's toplevel window as <folder>/<name>.png,
// where folder is $KEPLO_GUI_ARTIFACTS (or the temporary folder). Returns
// the path, empty when it failed.
std::string Screenshot(GtkWidget* widget, const std::string& name);
// The same for an X window given by its id (decimal text), for example
// one of another process.
std::string ScreenshotWindow(const std::string& xid, const std::string& name);

// Pixels (0xRRGGBB) of the rectangle r of widget's toplevel window as the
// X server shows them.
std::vector<uint32_t> WindowPixels(GtkWidget* widget, const Rect& r);
// Where widget lies in its toplevel window.
Rect WidgetRect(GtkWidget* widget);
// The toplevel window's position and size on the screen.
Rect ScreenRect(GtkWidget* widget);

}  // namespace corvane

#endif  // PLATFORM_TESTING_GUI_GUI_TEST_SUPPORT_H_
