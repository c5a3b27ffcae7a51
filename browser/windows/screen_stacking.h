// ScreenStacking: the few things the browser host does to its Chromium
// windows on the display itself, by the display's own window ids, where
// the DevTools protocol has no means: keeping windows above the others
// (Chromium raises a browser window a person clicks into, and has no
// "always on top") and handing the keyboard focus back when a window that
// is shown without activation takes it (`window.open` focuses the popup).
//
// DisplayStacking() is the process's one instance for the display the
// browser runs on (X11), or null where there is none (headless, no
// DISPLAY, or the display cannot be opened): callers then do without.
//
// Ownership: the process (never destroyed). Threads: any; the calls are
// serialised inside.
#ifndef BROWSER_WINDOWS_SCREEN_STACKING_H_
#define BROWSER_WINDOWS_SCREEN_STACKING_H_

#include <cstdint>
#include <string>

namespace corvane {

class ScreenStacking {
 public:
  // A top-level window of the display; 0 is none.
  using WindowId = uint64_t;

  virtual ~ScreenStacking() = default;

  // The top-level window that has the keyboard focus now; 0 when none.
  virtual WindowId Focused() = 0;
  // The top-level window whose title contains `title`, once it has it
  // (titles are set by the browser a moment after the page's); 0 when
  // none has within `timeout_ms`.
  virtual WindowId FindByTitle(const std::string& title, int timeout_ms) = 0;
  // The first time `window` has the keyboard focus (now or later) it goes
  // back to `to`, unless Activated(window) came first.
  virtual void HandBackFocus(WindowId window, WindowId to) = 0;
  // The window was activated on purpose: it keeps the focus it gets.
  virtual void Activated(WindowId window) = 0;
  // Keeps `window` above every other window (raised again whenever another
  // is raised or mapped), or no longer.
  virtual void SetTopmost(WindowId window, bool topmost) = 0;
  // The window is gone: no more hand-back or raising.
  virtual void Forget(WindowId window) = 0;
};

// The display's stacking, or null (see above).
ScreenStacking* DisplayStacking();

}  // namespace corvane

#endif  // BROWSER_WINDOWS_SCREEN_STACKING_H_
