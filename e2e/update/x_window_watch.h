// XWindowWatch: watches another program's top-level windows on the test's
// X display (Xvfb) through a connection of its own, and waits on X events
// rather than polling: a window with a given title being mapped, its size
// changing, its content being painted (the Damage extension). What it
// captures is read back from the X server, so the picture saved is the
// picture the checks saw.
//
// Owned by one test and used on its thread only.
#ifndef E2E_UPDATE_X_WINDOW_WATCH_H_
#define E2E_UPDATE_X_WINDOW_WATCH_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/update/child_process.h"
#include "platform/api/window/window_types.h"

struct _XDisplay;

namespace corvane {

// A window's title on a display: _NET_WM_NAME, else WM_NAME; empty when it
// has none.
std::string XWindowTitle(_XDisplay* display, unsigned long window);

// A window's content, 0xRRGGBB per pixel, row by row.
struct WindowImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * width + x];
  }
  // How many pixels of r (clipped to the image) satisfy the test.
  int Count(const Rect& r, const std::function<bool(uint32_t)>& test) const;
  // Whether r holds more than one colour (something is drawn there).
  bool Varied(const Rect& r) const;
  // Saves the image as a PNG file; false when it cannot be written.
  bool SavePng(const std::string& path) const;
};

class XWindowWatch {
 public:
  XWindowWatch();
  ~XWindowWatch();
  XWindowWatch(const XWindowWatch&) = delete;
  XWindowWatch& operator=(const XWindowWatch&) = delete;

  // False when $DISPLAY cannot be opened or lacks the Damage extension;
  // error() tells which.
  bool ok() const;
  const std::string& error() const;

  // The screen's size.
  int32_t screen_width() const;
  int32_t screen_height() const;

  // Waits for a viewable top-level window whose title (_NET_WM_NAME, else
  // WM_NAME) is exactly `title`, and starts watching it. Its id, 0 at the
  // deadline.
  unsigned long WaitForWindow(const std::string& title, Deadline deadline);

  // Waits until the watched window's content satisfies `done`, reading it
  // back after each paint (and once at the start). True with *image the
  // content that satisfied it; false at the deadline or when the window is
  // gone (*image then holds the last content read).
  bool WaitForContent(const std::function<bool(const WindowImage&)>& done,
                      Deadline deadline, WindowImage* image);

  // The watched window's position on the screen and size.
  Rect ScreenRect();

  // Watches the whole screen (the root window: every window as it is
  // stacked) from now on, for WaitForContent.
  void WatchScreen();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The folder for pictures people look at: $E2E_ARTIFACTS, made when
// missing (the temporary folder when unset), ending with '/'.
std::string ArtifactFolder();

}  // namespace corvane

#endif  // E2E_UPDATE_X_WINDOW_WATCH_H_
