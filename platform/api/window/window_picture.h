// WindowPicture: the picture a window's client area shows, drawn by the
// toolkit rather than by the window's WM_PAINT (a floating panel whose
// whole face is one image). The image is PNG data in Base64 text (ready
// for a "data:" address); it is shown at its own size from the client
// area's top-left corner, and a layered window's colour key applies to
// its pixels.
//
// Value type; any thread.
#ifndef PLATFORM_API_WINDOW_WINDOW_PICTURE_H_
#define PLATFORM_API_WINDOW_WINDOW_PICTURE_H_

#include <string>

#include "platform/api/window/window_types.h"

namespace corvane {

struct WindowPicture {
  std::string png_base64;  // PNG data, Base64 without line breaks
  Size size;               // the image's width and height in pixels

  // No picture: nothing to show.
  bool empty() const { return png_base64.empty(); }
  friend bool operator==(const WindowPicture&, const WindowPicture&) = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_WINDOW_PICTURE_H_
