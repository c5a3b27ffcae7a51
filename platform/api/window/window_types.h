// The value types of the window substrate: window handles, points,
// rectangles, message parameters and the message record that the queue
// carries. Toolkit-neutral; the names follow the desktop API that the
// system's windows were designed against.
#ifndef PLATFORM_API_WINDOW_WINDOW_TYPES_H_
#define PLATFORM_API_WINDOW_WINDOW_TYPES_H_

#include <algorithm>
#include <compare>
#include <cstdint>

namespace corvane {

using MessageId = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A window, named by a process-wide number; 0 is no window. A handle is
// never reused, so a stale handle names nothing (and posting to it is lost).
struct Hwnd {
  uint64_t value = 0;

  explicit operator bool() const { return value != 0; }
  friend bool operator==(Hwnd, Hwnd) = default;
  friend auto operator<=>(Hwnd, Hwnd) = default;
};

// A handle carried in a message parameter (WM_ACTIVATE's other window,
// WM_CAPTURECHANGED's new capture window).
inline LPARAM HwndToLparam(Hwnd h) { return static_cast<LPARAM>(h.value); }
inline Hwnd HwndFromParam(intptr_t p) { return Hwnd{static_cast<uint64_t>(p)}; }

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Left/top inclusive, right/bottom exclusive, as desktop rectangles are.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static Rect FromOriginSize(Point origin, Size size) {
    return {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  }
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  Size size() const { return {width(), height()}; }
  Point origin() const { return {left, top}; }
  // No area: zero or negative width or height.
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // Point-in-rectangle: left and top edges in, right and bottom out.
  bool Contains(Point p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // Strictly inside: on no edge.
  bool ContainsStrictly(Point p) const {
    return p.x > left && p.x < right && p.y > top && p.y < bottom;
  }
  // Shrunk by d on every side (grown when d is negative).
  Rect Inset(int32_t d) const {
    return {left + d, top + d, right - d, bottom - d};
  }
  Rect Offset(int32_t dx, int32_t dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  // Overlap with other; empty (all zero) when they do not overlap.
  Rect Intersect(const Rect& other) const {
    Rect r{std::max(left, other.left), std::max(top, other.top),
           std::min(right, other.right), std::min(bottom, other.bottom)};
    return r.IsEmpty() ? Rect{} : r;
  }
  int64_t Area() const {
    return IsEmpty() ? 0 : static_cast<int64_t>(width()) * height();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One message as a thread's queue delivers it. `time` is the loop clock's
// tick when the message was posted; `pt` the cursor's screen position then.
struct Message {
  Hwnd hwnd;
  MessageId message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  int64_t time = 0;
  Point pt;
};

// The 16-bit halves of a parameter and the signed coordinates packed into
// a mouse message's lparam.
inline uint16_t LoWord(uintptr_t v) {
  return static_cast<uint16_t>(v & 0xFFFF);
}
inline uint16_t HiWord(uintptr_t v) {
  return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
inline LPARAM MakeLparam(int32_t low, int32_t high) {
  return static_cast<LPARAM>(
      static_cast<uint32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                            static_cast<uint32_t>(low & 0xFFFF)));
}
inline int32_t XFromLparam(LPARAM lp) {
  return static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lp)));
}
inline int32_t YFromLparam(LPARAM lp) {
  return static_cast<int16_t>(HiWord(static_cast<uintptr_t>(lp)));
}
inline Point PointFromLparam(LPARAM lp) {
  return {XFromLparam(lp), YFromLparam(lp)};
}
// The signed wheel distance in a WM_MOUSEWHEEL wparam (120 per notch).
inline int32_t WheelDelta(WPARAM wp) {
  return static_cast<int16_t>(HiWord(wp));
}

// A colour as 0x00BBGGRR.
using ColorRef = uint32_t;
inline constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) |
         (static_cast<ColorRef>(b) << 16);
}

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_WINDOW_TYPES_H_
