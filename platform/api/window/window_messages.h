// Message ids, virtual-key codes and the small constants that travel with
// messages, with the desktop API's values, in one place. Private messages of
// a window are WM_USER + n (the updater's 0x401..0x405, the popups' 1124).
#ifndef PLATFORM_API_WINDOW_WINDOW_MESSAGES_H_
#define PLATFORM_API_WINDOW_WINDOW_MESSAGES_H_

#include <cstdint>

#include "platform/api/window/window_types.h"

namespace corvane {

// Window messages.
inline constexpr MessageId WM_NULL = 0x0000;
inline constexpr MessageId WM_CREATE = 0x0001;
inline constexpr MessageId WM_DESTROY = 0x0002;
inline constexpr MessageId WM_MOVE = 0x0003;
inline constexpr MessageId WM_SIZE = 0x0005;
inline constexpr MessageId WM_ACTIVATE = 0x0006;
inline constexpr MessageId WM_SETFOCUS = 0x0007;
inline constexpr MessageId WM_KILLFOCUS = 0x0008;
inline constexpr MessageId WM_ENABLE = 0x000A;
inline constexpr MessageId WM_SETTEXT = 0x000C;
inline constexpr MessageId WM_PAINT = 0x000F;
inline constexpr MessageId WM_CLOSE = 0x0010;
inline constexpr MessageId WM_QUIT = 0x0012;
inline constexpr MessageId WM_ERASEBKGND = 0x0014;
inline constexpr MessageId WM_SHOWWINDOW = 0x0018;
inline constexpr MessageId WM_SETCURSOR = 0x0020;
inline constexpr MessageId WM_NEXTDLGCTL = 0x0028;
inline constexpr MessageId WM_QUERYDRAGICON = 0x0037;
inline constexpr MessageId WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr MessageId WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr MessageId WM_NCDESTROY = 0x0082;
inline constexpr MessageId WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr MessageId WM_KEYDOWN = 0x0100;
inline constexpr MessageId WM_KEYUP = 0x0101;
inline constexpr MessageId WM_CHAR = 0x0102;
inline constexpr MessageId WM_INITDIALOG = 0x0110;
inline constexpr MessageId WM_COMMAND = 0x0111;
inline constexpr MessageId WM_SYSCOMMAND = 0x0112;
inline constexpr MessageId WM_TIMER = 0x0113;
inline constexpr MessageId WM_CTLCOLORDLG = 0x0136;
inline constexpr MessageId WM_MOUSEMOVE = 0x0200;
inline constexpr MessageId WM_LBUTTONDOWN = 0x0201;
inline constexpr MessageId WM_LBUTTONUP = 0x0202;
inline constexpr MessageId WM_RBUTTONDOWN = 0x0204;
inline constexpr MessageId WM_RBUTTONUP = 0x0205;
inline constexpr MessageId WM_MOUSEWHEEL = 0x020A;
inline constexpr MessageId WM_CAPTURECHANGED = 0x0215;
inline constexpr MessageId WM_USER = 0x0400;

// Range tests the hooks use.
inline constexpr bool IsKeyboardMessage(MessageId m) {
  return m >= WM_KEYDOWN && m <= 0x0109;
}
inline constexpr bool IsMouseMessage(MessageId m) {
  return m >= WM_MOUSEMOVE && m <= 0x020E;
}

// WM_ACTIVATE wparam (low word).
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_SIZE wparam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Hit-test codes (WM_NCLBUTTONDOWN wparam).
inline constexpr WPARAM HTCLIENT = 1;
inline constexpr WPARAM HTCAPTION = 2;

// WM_SYSCOMMAND wparam.
inline constexpr WPARAM SC_CLOSE = 0xF060;

// Mouse-key state flags in mouse message wparams.
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// Virtual-key codes.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_SHIFT = 0x10;
inline constexpr WPARAM VK_CONTROL = 0x11;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;

// Dialog command ids and message-box answers.
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDABORT = 3;
inline constexpr int32_t IDRETRY = 4;
inline constexpr int32_t IDIGNORE = 5;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;

// WM_COMMAND wparam: low word the command id, high word the notification.
inline WPARAM MakeCommandWparam(int32_t id, int32_t notification = 0) {
  return static_cast<WPARAM>(MakeLparam(id, notification)) & 0xFFFFFFFFu;
}

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_WINDOW_MESSAGES_H_
