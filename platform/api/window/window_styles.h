// Style bits of windows, the flags of position changes, show commands and
// layered-window attributes, with the desktop API's values. A toolkit
// implementation maps the bits it supports (visible, caption or
// borderless, tool window, layered, topmost, no activation) onto its own
// window hints and keeps the others as data.
#ifndef PLATFORM_API_WINDOW_WINDOW_STYLES_H_
#define PLATFORM_API_WINDOW_WINDOW_STYLES_H_

#include <cstdint>

#include "platform/api/window/window_types.h"

namespace corvane {

// Window styles (GWL_STYLE).
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_CAPTION = WS_BORDER | WS_DLGFRAME;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t DS_MODALFRAME = 0x00000080;
inline constexpr uint32_t DS_SETFONT = 0x00000040;

// Extended styles (GWL_EXSTYLE).
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Position-change flags (SetWindowPos; WINDOWPOS.flags).
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

// Where a position change puts the window in the stacking order.
enum class ZOrder {
  kNoChange,   // SWP_NOZORDER
  kTop,        // HWND_TOP
  kTopmost,    // HWND_TOPMOST: sets WS_EX_TOPMOST
  kNoTopmost,  // HWND_NOTOPMOST: clears it
};

// The record a window sees in WM_WINDOWPOSCHANGING (lparam points at it; the
// window may change `flags`, for example drop SWP_SHOWWINDOW) and in
// WM_WINDOWPOSCHANGED.
struct WindowPos {
  Hwnd hwnd;
  ZOrder insert_after = ZOrder::kNoChange;
  Rect rect;  // new window rectangle (screen; a child's relative to parent)
  uint32_t flags = 0;
};

// Show commands (ShowWindow).
enum class ShowCommand {
  kHide,            // SW_HIDE
  kShow,            // SW_SHOW: shows and activates
  kShowNoActivate,  // SW_SHOWNOACTIVATE / SW_SHOWNA
  kMinimize,        // SW_MINIMIZE
  kRestore,         // SW_RESTORE
};

// Layered-window attribute flags.
inline constexpr uint32_t LWA_COLORKEY = 0x1;
inline constexpr uint32_t LWA_ALPHA = 0x2;

struct LayeredAttributes {
  ColorRef color_key = 0;
  uint8_t alpha = 255;
  uint32_t flags = 0;  // LWA_COLORKEY | LWA_ALPHA
  friend bool operator==(const LayeredAttributes&,
                         const LayeredAttributes&) = default;
};

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_WINDOW_STYLES_H_
