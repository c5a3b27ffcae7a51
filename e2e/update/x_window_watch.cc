/*
 * Finds and reads back another program's windows over the process's own X connection, and waits on
 * X events rather than on a timer. The constructor opens the connection, checks for the Damage
 * extension and asks for root-child creation events. WaitForWindow (or WatchScreen for the root)
 * then picks one drawable and attaches a Damage object to it. WaitForContent loops over three
 * steps: clear the damage, read the pixels into a WindowImage, test them. It then waits for the
 * next paint. Requests about vanished windows are caught through the shared g_x_error flag, which
 * is cleared before a request and tested after it.
 */
#include "e2e/update/x_window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>

namespace corvane {
namespace {

// Windows come and go while they are looked at: a request about one that
// is gone fails, and the failure is only noted.
bool g_x_error = false;
// Installed process-wide by the constructor; returning 0 lets Xlib carry on instead of ending the
// process, and the flag is the only trace of the failed request.
int IgnoreXError(Display*, XErrorEvent*) {
  g_x_error = true;
  return 0;
}

// The timeout for poll: 0 once the deadline has passed, so poll returns at once; a deadline
// further away than one hour is cut to one hour so the count fits an int, e.g. 90 minutes gives
// 3600000.
int MsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 60 * 60 * 1000 ? 60 * 60 * 1000
                                       : static_cast<int>(left.count());
}

// The position of the mask's lowest set bit, e.g. 0xFF0000 gives 16; an empty mask gives 0.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

// Clips r to the image on each axis with right and bottom excluded, so a rect partly outside
// counts only the pixels inside, and one wholly outside counts 0.
int WindowImage::Count(const Rect& r,
                       const std::function<bool(uint32_t)>& test) const {
  int n = 0;
  for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y) {
    for (int32_t x = std::max(r.left, 0); x < std::min(r.right, width); ++x) {
      if (test(At(x, y))) ++n;
    }
  }
  return n;
}

// Unlike Count, a rect not wholly inside, or an empty one, is refused, because the top-left pixel
// read by At must exist; a single-colour rect counts 0 differing pixels and gives false.
bool WindowImage::Varied(const Rect& r) const {
  if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height ||
      r.IsEmpty()) {
    return false;
  }
  const uint32_t first = At(r.left, r.top);
  return Count(r, [first](uint32_t p) { return p != first; }) > 0;
}

// Writes 3 bytes per pixel without alpha, R then G then B from 0xRRGGBB, and starts each row at
// the pixbuf's rowstride, which may be wider than width*3.
bool WindowImage::SavePng(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  if (!pixbuf) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = At(x, y);
      guchar* out = data + y * stride + x * 3;
      out[0] = static_cast<guchar>(p >> 16);
      out[1] = static_cast<guchar>(p >> 8);
      out[2] = static_cast<guchar>(p);
    }
  }
  GError* error = nullptr;
  const bool saved =
      gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  if (error) g_error_free(error);
  g_object_unref(pixbuf);
  return saved;
}

// The connection and the one drawable being watched, with its Damage object; painted is set by a
// Damage notify in WaitForEvents and cleared by WaitForContent before each read.
struct XWindowWatch::State {
  Display* display = nullptr;
  Window root = 0;
  int damage_event = 0;
  int damage_error = 0;
  Window window = 0;
  Damage damage = 0;
  bool painted = false;

  std::string error;
  Atom net_wm_name = 0;
  Atom utf8_string = 0;

  // Waits for the next events (or the deadline) and takes all that came.
  // False at the deadline.
  bool WaitForEvents(Deadline deadline) {
    // Flushes first so that requests made just before (XSelectInput, XDamageSubtract) reach the
    // server before blocking; the socket is polled only when Xlib has nothing queued, and an
    // interrupted poll is retried.
    XFlush(display);
    if (XPending(display) == 0) {
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      int n;
      do {
        n = poll(&p, 1, MsLeft(deadline));
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return false;
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // CreateNotify comes from the SubstructureNotifyMask set on the root in the constructor;
      // every other event is only drained, and its arrival is what ends the wait.
      if (event.type == CreateNotify) {
        // Titles set after creation wake the search as well.
        XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
      } else if (event.type == damage_event + XDamageNotify) {
        painted = true;
      }
    }
    return true;
  }

  std::string Title(Window w) { return XWindowTitle(display, w); }

  // Viewable means the window and all its ancestors are mapped; a window destroyed since it was
  // listed makes the request fail, which the error flag reports as false.
  bool Viewable(Window w) {
    XWindowAttributes attributes;
    g_x_error = false;
    if (!XGetWindowAttributes(display, w, &attributes) || g_x_error) {
      return false;
    }
    return attributes.map_state == IsViewable;
  }

  // Searches only the root's direct children, in the order XQueryTree gives, and the first
  // viewable one with exactly that title wins; 0 when none matches or the query fails.
  Window Find(const std::string& title) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) {
      return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (Viewable(children[i]) && Title(children[i]) == title) {
        found = children[i];
      }
    }
    if (children) XFree(children);
    return found;
  }

  bool Read(WindowImage* image) {
    XWindowAttributes attributes;
    g_x_error = false;
    if (!XGetWindowAttributes(display, window, &attributes) || g_x_error ||
        attributes.map_state != IsViewable) {
      return false;
    }
    XImage* x = XGetImage(display, window, 0, 0, attributes.width,
                          attributes.height, AllPlanes, ZPixmap);
    // XSync makes sure an error from XGetImage has reached the handler before the flag is tested.
    XSync(display, False);
    if (!x || g_x_error) {
      if (x) XDestroyImage(x);
      return false;
    }
    // Each channel is shifted down by its mask's offset and scaled to 0..255; e.g. a red mask of
    // 0xF800 gives shift 11 and maximum 31, so 31 becomes 255 and 16 becomes 131.
    const int rs = Shift(x->red_mask), gs = Shift(x->green_mask),
              bs = Shift(x->blue_mask);
    const unsigned long rm = x->red_mask >> rs, gm = x->green_mask >> gs,
                        bm = x->blue_mask >> bs;
    image->width = attributes.width;
    image->height = attributes.height;
    image->pixels.resize(static_cast<size_t>(attributes.width) *
                         attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
      for (int xx = 0; xx < attributes.width; ++xx) {
        const unsigned long p = XGetPixel(x, xx, y);
        const uint32_t r = static_cast<uint32_t>(((p >> rs) & rm) * 255 / rm);
        const uint32_t g = static_cast<uint32_t>(((p >> gs) & gm) * 255 / gm);
        const uint32_t b = static_cast<uint32_t>(((p >> bs) & bm) * 255 / bm);
        image->pixels[static_cast<size_t>(y) * attributes.width + xx] =
            (r << 16) | (g << 8) | b;
      }
    }
    XDestroyImage(x);
    return true;
  }
};

// The UTF8_STRING _NET_WM_NAME is read first, up to 1024 32-bit units; if that read returns no
// data, WM_NAME through XFetchName is used instead, and an empty string when neither is there.
std::string XWindowTitle(::Display* display, unsigned long window) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False,
                         utf8_string, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

XWindowWatch::XWindowWatch() : state_(std::make_unique<State>()) {
  XSetErrorHandler(IgnoreXError);
  // A connection kept for the whole process: the X server resets when its
  // last client leaves (between two tests), and a connection asked for
  // during the reset fails.
  static Display* const keeper = XOpenDisplay(nullptr);
  (void)keeper;
  State& s = *state_;
  // If this fails, display stays null: ok() is then false, and WaitForWindow, WaitForContent and
  // WatchScreen return at once.
  s.display = XOpenDisplay(nullptr);
  if (!s.display) {
    const char* name = getenv("DISPLAY");
    s.error = std::string("cannot open the display ") + (name ? name : "");
    return;
  }
  if (!XDamageQueryExtension(s.display, &s.damage_event, &s.damage_error)) {
    s.error = "the display has no Damage extension";
    XCloseDisplay(s.display);
    s.display = nullptr;
    return;
  }
  s.root = DefaultRootWindow(s.display);
  s.net_wm_name = XInternAtom(s.display, "_NET_WM_NAME", False);
  s.utf8_string = XInternAtom(s.display, "UTF8_STRING", False);
  // Brings the CreateNotify events that WaitForEvents uses to watch windows made later.
  XSelectInput(s.display, s.root, SubstructureNotifyMask);
}

XWindowWatch::~XWindowWatch() {
  if (!state_->display) return;
  // The Damage object is freed on the connection before that connection closes.
  if (state_->damage) XDamageDestroy(state_->display, state_->damage);
  XCloseDisplay(state_->display);
}

bool XWindowWatch::ok() const { return state_->display != nullptr; }
const std::string& XWindowWatch::error() const { return state_->error; }

int32_t XWindowWatch::screen_width() const {
  return DisplayWidth(state_->display, DefaultScreen(state_->display));
}
int32_t XWindowWatch::screen_height() const {
  return DisplayHeight(state_->display, DefaultScreen(state_->display));
}

unsigned long XWindowWatch::WaitForWindow(const std::string& title,
                                          Deadline deadline) {
  State& s = *state_;
  if (!s.display) return 0;
  // Windows that exist already also report their title changes.
  {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(s.display, s.root, &root_return, &parent, &children,
                   &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        XSelectInput(s.display, children[i], PropertyChangeMask);
      }
      if (children) XFree(children);
    }
  }
  // Searches again after every batch of events (creation, title change, paint) and returns 0 only
  // at the deadline.
  for (;;) {
    const Window found = s.Find(title);
    if (found) {
      if (s.damage) XDamageDestroy(s.display, s.damage);
      s.window = found;
      XSelectInput(s.display, found, StructureNotifyMask | PropertyChangeMask);
      // Any earlier Damage object is replaced; NonEmpty reporting sends one notify until the
      // damage is subtracted, and XSync makes the object exist on the server before the id is
      // returned.
      s.damage = XDamageCreate(s.display, found, XDamageReportNonEmpty);
      XSync(s.display, False);
      return found;
    }
    if (!s.WaitForEvents(deadline)) return 0;
  }
}

bool XWindowWatch::WaitForContent(
    const std::function<bool(const WindowImage&)>& done, Deadline deadline,
    WindowImage* image) {
  State& s = *state_;
  // Needs a drawable chosen by WaitForWindow or WatchScreen first.
  if (!s.display || !s.window) return false;
  for (;;) {
    // Damage is cleared before the read, so a paint after it wakes the
    // next wait.
    XDamageSubtract(s.display, s.damage, None, None);
    s.painted = false;
    WindowImage now;
    // A failed read returns false with *image still holding the previous content.
    if (!s.Read(&now)) return false;
    *image = std::move(now);
    if (done(*image)) return true;
    // Events other than paints end a wait without a new read, unless the window stopped being
    // viewable; the next Read then fails.
    do {
      if (!s.WaitForEvents(deadline)) return false;
    } while (!s.painted && s.Viewable(s.window));
  }
}

Rect XWindowWatch::ScreenRect() {
  State& s = *state_;
  XWindowAttributes attributes;
  g_x_error = false;
  if (!s.window || !XGetWindowAttributes(s.display, s.window, &attributes) ||
      g_x_error) {
    return {};
  }
  int x = 0, y = 0;
  Window child;
  // The window's origin in root coordinates; the size comes from the attributes, border excluded;
  // an empty Rect when there is no window or it is gone.
  XTranslateCoordinates(s.display, s.window, s.root, 0, 0, &x, &y, &child);
  return {x, y, x + attributes.width, y + attributes.height};
}

void XWindowWatch::WatchScreen() {
  State& s = *state_;
  if (!s.display) return;
  if (s.damage) XDamageDestroy(s.display, s.damage);
  // With the root as the drawable, Read captures the screen as all windows are stacked on it.
  s.window = s.root;
  s.damage = XDamageCreate(s.display, s.root, XDamageReportNonEmpty);
  s.painted = true;
}

std::string ArtifactFolder() {
  const char* folder = getenv("E2E_ARTIFACTS");
  // An empty variable counts as unset; errors from creating the folder are not reported, and a '/'
  // is appended when the path lacks one.
  std::string path = folder && *folder
                         ? folder
                         : std::filesystem::temp_directory_path().string();
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace corvane
