// Plain values shared by the page-model interfaces: window handles, view
// rectangles and posted keyboard messages.
#ifndef PLATFORM_API_PAGE_PAGE_TYPES_H_
#define PLATFORM_API_PAGE_PAGE_TYPES_H_

#include <cstdint>

namespace corvane {

// An opaque window handle as the window substrate hands them out (the
// frame window of a browser, the tab window, the content window). Zero is
// no window. The page model never interprets the number.
using WindowId = uintptr_t;

// A rectangle in pixels of the view (getBoundingClientRect).
struct PageRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  friend bool operator==(const PageRect&, const PageRect&) = default;
};

// A keyboard message posted to a browser's content window: key-down and
// key-up carry a virtual key code, a character message carries the
// character. lparam is the platform's repeat count / scan code word, passed
// through unchanged.
struct KeyMessage {
  enum class Kind { kKeyDown, kChar, kKeyUp };
  Kind kind = Kind::kKeyDown;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

// Virtual key codes the add-ons post.
inline constexpr uint32_t kVkReturn = 0x0D;
inline constexpr uint32_t kVkSpace = 0x20;

// Browser window-state flags (WindowStateChanged).
inline constexpr uint32_t kWindowStateUserVisible = 0x1;
inline constexpr uint32_t kWindowStateEnabled = 0x2;

}  // namespace corvane

#endif  // PLATFORM_API_PAGE_PAGE_TYPES_H_
