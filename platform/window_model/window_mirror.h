// WindowMirror: a toolkit window that shows what a window of the in-memory
// window model looks like on the desktop — its place and size, whether it
// is shown, kept above others (topmost, or above its owner), its opacity,
// colour key and caption, and the picture its client area shows
// (WindowPicture).
//
// MirroringWindowManager calls Apply after every change of a mirrored
// window, with the model's state after the change, ShowPicture when it is
// attached to a window with a picture and whenever the picture changes,
// and Destroyed when the model window is gone. Called on the window thread
// only.
#ifndef PLATFORM_WINDOW_MODEL_WINDOW_MIRROR_H_
#define PLATFORM_WINDOW_MODEL_WINDOW_MIRROR_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/window/window_picture.h"
#include "platform/api/window/window_types.h"

namespace corvane {

struct MirroredState {
  Rect rect;    // screen coordinates: the toolkit window's outer rectangle
  Rect client;  // screen coordinates: the window's client area
  bool visible = false;
  bool topmost = false;
  // It has an owner window, which it stays above.
  bool owned = false;
  // Opacity while the window is layered with an alpha value; nullopt when
  // it is opaque (not layered).
  std::optional<uint8_t> alpha;
  // The colour that is transparent while the window is layered with a
  // colour key; nullopt otherwise.
  std::optional<ColorRef> color_key;
  std::u16string title;
  friend bool operator==(const MirroredState&, const MirroredState&) = default;
};

class WindowMirror {
 public:
  virtual ~WindowMirror() = default;
  virtual void Apply(const MirroredState& state) = 0;
  // The window was brought to the foreground.
  virtual void Activate() {}
  // The picture the client area shows; empty when it has none. A mirror
  // that cannot draw pictures ignores it (the default).
  virtual void ShowPicture(const WindowPicture& picture) { (void)picture; }
  virtual void Destroyed() = 0;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_WINDOW_MIRROR_H_
