// ScreenStacking on X11: two connections to the display. Calls (focus,
// finding a window by its title) use one under a mutex; a thread of its
// own watches the other: the root window's children being restacked or
// mapped (SubstructureNotifyMask) raise the topmost windows again, and a
// window that must hand the focus back does so on its FocusIn.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "base/mutex.h"
#include "browser/windows/screen_stacking.h"

namespace corvane {
namespace {

// Windows vanish under us (a popup closed): their errors mean nothing.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The root window's child that holds `w` (w itself for a top-level one).
Window TopLevelOf(::Display* display, Window w) {
  // Walks up the parent chain with XQueryTree until the parent is the root window. It returns 0
  // when `w` is 0 or the root itself, or when a query fails, for example because the window has
  // gone.
  const Window root = DefaultRootWindow(display);
  while (w != 0 && w != root) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, w, &r, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

std::string TitleOf(::Display* display, Window w) {
  // The UTF-8 _NET_WM_NAME is tried first. Its length argument counts 32-bit units, so up to 4096
  // bytes are read. The older WM_NAME is used only when that gives an empty title.
  const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, w, net_name, 0, 1024, False, utf8, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(display, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

class XScreenStacking : public ScreenStacking {
 public:
  XScreenStacking(::Display* calls, ::Display* watch, int wake[2])
      : calls_(calls),
        watch_(watch),
        wake_read_(wake[0]),
        wake_write_(wake[1]) {
    // The watch connection follows the root's children: ConfigureNotify and MapNotify trigger
    // raising, and DestroyNotify forgets windows.
    XSelectInput(watch_, DefaultRootWindow(watch_), SubstructureNotifyMask);
    XFlush(watch_);
    // Never joined: the instance lives as long as the process.
    std::thread([this] { Watch(); }).detach();
  }

  WindowId Focused() override {
    MutexLock lock(calls_mutex_);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(calls_, &focus, &revert);
    // None or PointerRoot means no single window holds the focus, and that is reported as 0.
    if (focus == None || focus == PointerRoot) return 0;
    return TopLevelOf(calls_, focus);
  }

  WindowId FindByTitle(const std::string& title, int timeout_ms) override {
    MutexLock lock(calls_mutex_);
    const Window root = DefaultRootWindow(calls_);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(timeout_ms);
    // Woken by windows coming and titles changing, not by a timer.
    XSelectInput(calls_, root, SubstructureNotifyMask);
    WindowId found = 0;
    for (;;) {
      Window r = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(calls_, root, &r, &parent, &children, &count)) {
        // XQueryTree lists children from bottom to top, so the search runs backwards and the
        // topmost matching window wins. Each child is also made to report property changes, so a
        // title set later wakes the poll below.
        for (unsigned i = count; i-- > 0 && !found;) {
          XSelectInput(calls_, children[i], PropertyChangeMask);
          if (TitleOf(calls_, children[i]).find(title) != std::string::npos) {
            found = children[i];
          }
        }
        if (children) XFree(children);
      }
      XFlush(calls_);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      // A zero or negative timeout still allows exactly one scan of the windows.
      if (found || left <= 0) break;
      // The poll happens only when Xlib has nothing queued, because queued events would not make
      // the socket readable. It sleeps at most until the deadline.
      if (!XPending(calls_)) {
        pollfd fd{ConnectionNumber(calls_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
      }
      // The events only serve to wake the loop, so their contents are thrown away and the scan
      // runs again.
      while (XPending(calls_)) {
        XEvent event;
        XNextEvent(calls_, &event);
      }
    }
    // Stop watching: no events pile up on this connection.
    XSelectInput(calls_, root, NoEventMask);
    // Each child's PropertyChangeMask from the scan is cleared as well.
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(calls_, root, &r, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        XSelectInput(calls_, children[i], NoEventMask);
      }
      if (children) XFree(children);
    }
    // The True argument discards events still queued, so the next call starts with an empty queue.
    XSync(calls_, True);
    return found;
  }

  void HandBackFocus(WindowId window, WindowId to) override {
    // A zero id, or a window handing back to itself, is ignored. A second call for the same window
    // replaces its target.
    if (!window || !to || window == to) return;
    {
      MutexLock lock(state_mutex_);
      hand_back_[window] = to;
    }
    WakeWatcher();
  }
  void Activated(WindowId window) override {
    {
      MutexLock lock(state_mutex_);
      hand_back_.erase(window);
    }
    WakeWatcher();
  }
  void SetTopmost(WindowId window, bool topmost) override {
    if (!window) return;
    {
      MutexLock lock(state_mutex_);
      if (topmost) {
        topmost_.insert(window);
        // Raising is requested here so a newly topmost window goes up at once rather than waiting
        // for another window to move.
        raise_ = true;
      } else {
        topmost_.erase(window);
      }
    }
    WakeWatcher();
  }
  void Forget(WindowId window) override {
    {
      MutexLock lock(state_mutex_);
      Drop(window);
    }
    WakeWatcher();
  }

 private:
  // Tells the watching thread that the state changed.
  void WakeWatcher() {
    // The byte's value does not matter; any readable data on the pipe ends the watcher's poll.
    const char byte = 1;
    (void)!write(wake_write_, &byte, 1);
  }

  void Watch() {
    for (;;) {
      pollfd fds[2] = {{ConnectionNumber(watch_), POLLIN, 0},
                       {wake_read_, POLLIN, 0}};
      // The poll blocks only when Xlib has no queued events, because events already read into its
      // buffer would not wake it.
      if (!XPending(watch_)) poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        // Several wake-ups may have piled up, and one read of up to 64 bytes clears them together.
        char bytes[64];
        (void)!read(wake_read_, bytes, sizeof(bytes));
      }
      // The lock is held for the whole pass, so state changes from other threads wait until the
      // pass ends.
      MutexLock lock(state_mutex_);
      while (XPending(watch_)) {
        XEvent event;
        XNextEvent(watch_, &event);
        Window w = 0;
        if (event.type == ConfigureNotify) w = event.xconfigure.window;
        if (event.type == MapNotify) w = event.xmap.window;
        // Only a move or map of a window outside the topmost set requests raising. Raising topmost
        // windows produces their own ConfigureNotify, and if those counted, every pass would
        // trigger another one.
        if (w && !topmost_.contains(w)) raise_ = true;
        if (event.type == DestroyNotify) Drop(event.xdestroywindow.window);
        // Focus moving only with the pointer, or down into a child window, is not a real focus
        // change of the window, so it does not trigger a hand-back.
        if (event.type == FocusIn && event.xfocus.detail != NotifyPointer &&
            event.xfocus.detail != NotifyInferior) {
          GiveBack(event.xfocus.window);
        }
      }
      // Windows newly told to hand back: watch their focus, and hand it
      // back at once when they took it already.
      for (const auto& [window, to] : hand_back_) {
        // `watched_` makes sure each window's FocusChangeMask is selected only once.
        if (watched_.insert(window).second) {
          XSelectInput(watch_, window, FocusChangeMask);
        }
      }
      Window focus = 0;
      int revert = 0;
      // A window may have taken the focus before its FocusIn was selected, so the current focus is
      // checked on every pass.
      XGetInputFocus(watch_, &focus, &revert);
      if (focus != None && focus != PointerRoot) {
        GiveBack(TopLevelOf(watch_, focus));
      }
      if (raise_) {
        // Topmost windows are raised in id order, so when several overlap, the one with the
        // highest id ends up on top.
        for (WindowId window : topmost_) XRaiseWindow(watch_, window);
        raise_ = false;
      }
      XFlush(watch_);
    }
  }

  void Drop(WindowId window) REQUIRES(state_mutex_) {
    topmost_.erase(window);
    hand_back_.erase(window);
    watched_.erase(window);
  }
  // The hand-back happens at most once: after it, the entry is removed.
  void GiveBack(Window window) REQUIRES(state_mutex_) {
    auto it = hand_back_.find(window);
    if (it == hand_back_.end()) return;
    XSetInputFocus(watch_, it->second, RevertToParent, CurrentTime);
    hand_back_.erase(it);
  }

  Mutex calls_mutex_;
  ::Display* calls_;  // used with calls_mutex_ held
  ::Display* watch_;
  int wake_read_;
  int wake_write_;
  Mutex state_mutex_;
  std::set<WindowId> topmost_ GUARDED_BY(state_mutex_);
  std::map<WindowId, WindowId> hand_back_ GUARDED_BY(state_mutex_);
  std::set<WindowId> watched_ GUARDED_BY(state_mutex_);
  bool raise_ GUARDED_BY(state_mutex_) = false;
};

ScreenStacking* Open() {
  // Without a DISPLAY there is no stacking, and callers receive null.
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  // The handler is set for the whole process before any connection is opened, so errors from
  // windows that have gone never stop the process.
  XSetErrorHandler(IgnoreXError);
  ::Display* calls = XOpenDisplay(name);
  ::Display* watch = calls ? XOpenDisplay(name) : nullptr;
  int wake[2];
  // If either connection or the pipe cannot be opened, whatever was opened is closed and null is
  // returned.
  if (!watch || pipe(wake) != 0) {
    if (watch) XCloseDisplay(watch);
    if (calls) XCloseDisplay(calls);
    return nullptr;
  }
  return new XScreenStacking(calls, watch, wake);
}

}  // namespace

ScreenStacking* DisplayStacking() {
  // Opening is attempted once, on the first call. A null result is kept as well, so a failed
  // display is not tried again.
  static ScreenStacking* stacking = Open();
  return stacking;
}

}  // namespace corvane
