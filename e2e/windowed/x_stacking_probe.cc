/*
 * Opens its own X connection from $DISPLAY and answers questions about the root window's children:
 * which are viewable and in what stacking order, their titles, and which one holds the keyboard
 * focus. An error handler that swallows X errors lets requests on windows that vanish mid-query
 * fail quietly instead of ending the process. WaitFor subscribes to structure events on the root
 * and to property and focus events on every child. Arriving events only wake it up so it can
 * re-check the caller's predicate, until the deadline passes.
 */
#include "e2e/windowed/x_stacking_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>

#include "e2e/update/x_window_watch.h"

namespace corvane {

struct XStackingProbe::State {
  ::Display* display = nullptr;
};

namespace {

// Returning 0 keeps Xlib's default handler from exiting the process, for example on BadWindow when
// a window is destroyed between XQueryTree and a later request.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// The root's children in the order XQueryTree reports them (bottom-most first); empty when the
// query fails. The array is allocated by Xlib and freed here.
std::vector<Window> Children(::Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> all;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                 &count)) {
    all.assign(children, children + count);
    if (children) XFree(children);
  }
  return all;
}

}  // namespace

XStackingProbe::XStackingProbe() : state_(std::make_unique<State>()) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return;
  // XSetErrorHandler is process-wide, so this handler also covers any other Xlib connection in the
  // process.
  XSetErrorHandler(IgnoreXError);
  state_->display = XOpenDisplay(name);
}

XStackingProbe::~XStackingProbe() {
  if (state_->display) XCloseDisplay(state_->display);
}

bool XStackingProbe::ok() const { return state_->display != nullptr; }

std::vector<XStackingProbe::WindowId> XStackingProbe::Stacking() {
  std::vector<WindowId> viewable;
  for (Window w : Children(state_->display)) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(state_->display, w, &attributes) &&
        attributes.map_state == IsViewable) {
      viewable.push_back(w);
    }
  }
  return viewable;
}

std::string XStackingProbe::Title(WindowId window) {
  return XWindowTitle(state_->display, window);
}

XStackingProbe::WindowId XStackingProbe::Focused() {
  ::Display* display = state_->display;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const Window root = DefaultRootWindow(display);
  // None and PointerRoot mean no window holds the focus, and reaching the root means none of its
  // children does; each case gives 0.
  while (focus != None && focus != PointerRoot && focus != root) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, focus, &r, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    // The focus often sits in a descendant of a top-level window (for example a client window
    // inside a window-manager frame). The walk stops at the ancestor whose parent is the root, the
    // id Stacking reports.
    if (parent == root) return focus;
    focus = parent;
  }
  return 0;
}

XStackingProbe::WindowId XStackingProbe::FindByTitle(const std::string& part) {
  for (WindowId w : Stacking()) {
    if (Title(w).find(part) != std::string::npos) return w;
  }
  return 0;
}

bool XStackingProbe::WaitFor(const std::function<bool()>& done,
                             Deadline deadline) {
  ::Display* display = state_->display;
  // SubstructureNotifyMask on the root reports map, unmap, configure (restacking) and
  // create/destroy of its children.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  for (;;) {
    // New windows too: their titles and focus.
    for (Window w : Children(display)) {
      XSelectInput(display, w, PropertyChangeMask | FocusChangeMask);
    }
    // XSync sends the selections and waits for the server, so events caused up to now are already
    // queued when they are drained.
    XSync(display, False);
    // The events themselves are discarded; they only serve to wake the loop.
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    if (done()) return true;
    // Requests made by done() can read new events into Xlib's queue. Those events are no longer on
    // the socket, so poll would not wake for them.
    if (XPending(display)) continue;  // read while asking
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Sleeps until the connection is readable or the remaining time runs out; the result is
    // ignored because the loop re-checks both.
    poll(&fd, 1, static_cast<int>(left));
  }
}

}  // namespace corvane
