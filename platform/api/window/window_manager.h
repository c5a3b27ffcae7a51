// WindowManager: the windows of one user-interface thread — creation,
// state, messages, timers, the thread's message hook and modal loops.
//
// Every window belongs to the thread whose loop() runs it. Posted messages
// (PostMessage, timer ticks, input) travel through that loop's queue in
// order: each one is shown to the thread's message hooks first (newest hook
// first), which may rewrite it, then handed to the window's procedure —
// unless the window is gone by then, in which case it is lost. Sent
// messages (SendMessage) call the procedure directly and skip the hooks.
//
// A window procedure returns the message's result, or nullopt to ask for
// the default handling. The default handling of a plain window: WM_CLOSE
// destroys it; everything else gives 0. Of a dialog window
// (WindowParams::dialog): WM_CLOSE sends WM_COMMAND IDCANCEL; WM_KEYDOWN
// of VK_ESCAPE sends WM_COMMAND IDCANCEL and VK_RETURN sends IDOK; while
// the dialog runs modally (DoModal), WM_COMMAND IDOK or IDCANCEL ends it
// with that id.
//
// Threads: PostMessage from any thread (it only queues). Every other member
// on the window thread. Implementations: platform/window_model (the
// window model every program runs on, whose chosen windows the updater's
// GTK front end and the browser host mirror on a real screen).
#ifndef PLATFORM_API_WINDOW_WINDOW_MANAGER_H_
#define PLATFORM_API_WINDOW_WINDOW_MANAGER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/message_loop.h"
#include "platform/api/window/window_messages.h"
#include "platform/api/window/window_picture.h"
#include "platform/api/window/window_styles.h"
#include "platform/api/window/window_types.h"

namespace corvane {

// A window's message handler: the result, or nullopt for default handling.
using WindowProc = std::function<std::optional<LRESULT>(const Message&)>;

struct WindowParams {
  // Kind of window, found again by FindChild (for example the page view
  // child of a browser window).
  std::u16string class_name;
  std::u16string title;
  uint32_t style = 0;     // WS_*; WS_VISIBLE shows it at once
  uint32_t ex_style = 0;  // WS_EX_*
  // Window rectangle: screen coordinates for a top-level window, relative
  // to the parent's client area for a child (WS_CHILD with a parent).
  Rect rect;
  Hwnd owner;   // top-level window that owns this one (destroyed with it)
  Hwnd parent;  // parent of a child window
  int32_t control_id = 0;   // a child's id in its dialog (GetDlgItem)
  bool dialog = false;      // WM_INITDIALOG after WM_CREATE; dialog keys
  LPARAM create_param = 0;  // lparam of WM_INITDIALOG
  WindowProc proc;          // may be empty: default handling only
};

// What a message hook does after seeing a message.
enum class HookChain {
  kCallNext,  // let older hooks see it too
  kStop,      // older hooks do not see it
};
// A message hook of the WH_GETMESSAGE kind: sees every message the thread
// takes from its queue, before it is dispatched, and may rewrite it (set
// `message` to WM_NULL to make it a null message that nobody handles).
using GetMessageHook = std::function<HookChain(Message&)>;
using HookId = uint64_t;  // 0 names no hook

class WindowManager {
 public:
  virtual ~WindowManager() = default;

  // The loop of the window thread; its clock times the timers.
  virtual MessageLoop& loop() = 0;

  // --- Creation and destruction ---

  // Creates the window and sends WM_CREATE (then WM_INITDIALOG for a
  // dialog). Null handle when the owner or parent is not a window, or when
  // the procedure answers WM_CREATE with -1 (the window is then destroyed).
  virtual Hwnd CreateWindow(WindowParams params) = 0;
  // Destroys the window's owned windows, sends it WM_DESTROY, destroys its
  // children, sends WM_NCDESTROY, and forgets it: its timers stop and
  // messages still queued for it are lost. It loses activation, focus and
  // capture. False when h is not a window. Safe inside its own procedure.
  virtual bool DestroyWindow(Hwnd h) = 0;
  virtual bool IsWindow(Hwnd h) = 0;

  // --- State ---

  // Shows or hides (through the same position change as SetWindowPos, so
  // WM_WINDOWPOSCHANGING sees SWP_SHOWWINDOW / SWP_HIDEWINDOW). kShow
  // activates a top-level window without WS_EX_NOACTIVATE. Returns whether
  // the window was visible before.
  virtual bool ShowWindow(Hwnd h, ShowCommand command) = 0;
  virtual bool IsWindowVisible(Hwnd h) = 0;
  // Moves, sizes, restacks, shows or hides per flags. Sends
  // WM_WINDOWPOSCHANGING (lparam: WindowPos*, which the window may change)
  // before and WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE after, as they apply.
  // Without SWP_NOACTIVATE a visible top-level window is activated.
  virtual bool SetWindowPos(Hwnd h, ZOrder insert_after, const Rect& rect,
                            uint32_t flags) = 0;
  // SetWindowPos without activation or restacking; SWP_NOREDRAW unless
  // repaint.
  virtual bool MoveWindow(Hwnd h, const Rect& rect, bool repaint) = 0;
  // Window rectangle in screen coordinates.
  virtual std::optional<Rect> GetWindowRect(Hwnd h) = 0;
  // Client area: {0, 0, width, height}.
  virtual std::optional<Rect> GetClientRect(Hwnd h) = 0;
  virtual std::optional<Point> ClientToScreen(Hwnd h, Point p) = 0;
  virtual std::optional<Point> ScreenToClient(Hwnd h, Point p) = 0;

  // Styles: the current bits, 0 for a non-window. Setting returns the old
  // bits; the frame (client area) follows at once. Removing WS_EX_LAYERED
  // drops the layered attributes.
  virtual uint32_t GetStyle(Hwnd h) = 0;
  virtual uint32_t GetExStyle(Hwnd h) = 0;
  virtual uint32_t SetStyle(Hwnd h, uint32_t style) = 0;
  virtual uint32_t SetExStyle(Hwnd h, uint32_t ex_style) = 0;

  // Layered windows: opacity and colour key. False when the window lacks
  // WS_EX_LAYERED or layering is not supported.
  virtual bool SupportsLayeredWindows() = 0;
  virtual bool SetLayeredAttributes(Hwnd h, ColorRef color_key, uint8_t alpha,
                                    uint32_t lwa_flags) = 0;
  virtual std::optional<LayeredAttributes> GetLayeredAttributes(Hwnd h) = 0;

  // Caption text.
  virtual bool SetWindowText(Hwnd h, std::u16string_view text) = 0;
  virtual std::optional<std::u16string> GetWindowText(Hwnd h) = 0;

  // Enabling (WS_DISABLED); sends WM_ENABLE on change. Returns whether the
  // window was disabled before.
  virtual bool EnableWindow(Hwnd h, bool enable) = 0;
  virtual bool IsWindowEnabled(Hwnd h) = 0;

  // --- Relations ---

  virtual Hwnd GetOwner(Hwnd h) = 0;
  virtual Hwnd GetParent(Hwnd h) = 0;
  // Child of dialog with that control id.
  virtual Hwnd GetDlgItem(Hwnd dialog, int32_t control_id) = 0;
  // First direct child of parent with that class name (in creation order).
  virtual Hwnd FindChild(Hwnd parent, std::u16string_view class_name) = 0;
  virtual std::vector<Hwnd> GetChildren(Hwnd parent) = 0;

  // --- Activation and focus ---

  // The thread's active top-level window (null when none).
  virtual Hwnd GetActiveWindow() = 0;
  // Activates a visible top-level window: WM_ACTIVATE (WA_INACTIVE, lparam
  // the new window) to the old one, then (WA_ACTIVE, lparam the old one) to
  // the new one. Returns the previously active window.
  virtual Hwnd SetActiveWindow(Hwnd h) = 0;
  // The user's foreground window; on one thread the same as the active one.
  virtual Hwnd GetForegroundWindow() = 0;
  virtual bool SetForegroundWindow(Hwnd h) = 0;
  // Keyboard focus: WM_KILLFOCUS to the old, WM_SETFOCUS to the new window.
  virtual Hwnd SetFocus(Hwnd h) = 0;
  virtual Hwnd GetFocus() = 0;

  // --- Messages ---

  // Queues a message for h; any thread. The message's time and cursor
  // position are taken now. False when h is not (or no longer) a window;
  // a message queued for a window destroyed before delivery is lost.
  virtual bool PostMessage(Hwnd h, MessageId message, WPARAM wparam,
                           LPARAM lparam) = 0;
  // Calls h's procedure now (no hooks). 0 when h is not a window.
  virtual LRESULT SendMessage(Hwnd h, MessageId message, WPARAM wparam,
                              LPARAM lparam) = 0;

  // --- Timers ---

  // Starts timer id of h, or restarts it with the new period when it runs:
  // WM_TIMER (wparam id) is delivered through the queue every period_ms
  // until KillTimer. Periods below 10 ms count as 10 ms. False when h is
  // not a window.
  virtual bool SetTimer(Hwnd h, uintptr_t id, int64_t period_ms) = 0;
  // False when the timer does not run.
  virtual bool KillTimer(Hwnd h, uintptr_t id) = 0;

  // --- Message hook of the thread ---

  virtual HookId SetGetMessageHook(GetMessageHook hook) = 0;
  // False when id names no installed hook. Safe inside a hook.
  virtual bool UnhookGetMessageHook(HookId id) = 0;

  // --- Modal loops ---

  // Pumps this thread's messages (every window's messages and timers go
  // on) until done() is true. False when it never can be (see
  // MessageLoop::RunUntil).
  virtual bool RunModalLoop(const std::function<bool()>& done) = 0;
  // Shows and activates dialog, disables its owner, and pumps until
  // EndDialog(dialog) or its destruction; then destroys the dialog and
  // re-enables the owner. Returns EndDialog's result, or -1 when the
  // dialog was not a window, was destroyed without EndDialog, or the loop
  // ran dry.
  virtual intptr_t DoModal(Hwnd dialog) = 0;
  // Ends a modal dialog with result. False when it is not running modally.
  virtual bool EndDialog(Hwnd dialog, intptr_t result) = 0;

  // --- Painting ---

  // Marks the window for repainting: one WM_PAINT is queued (erase:
  // WM_ERASEBKGND before it).
  virtual bool InvalidateWindow(Hwnd h, bool erase) = 0;
  // Delivers the pending WM_PAINT now, if the window is marked.
  virtual bool UpdateWindow(Hwnd h) = 0;

  // --- Picture ---

  // Names the picture the window's client area shows (see WindowPicture);
  // the toolkit draws it, the window's WM_PAINT need not. An empty picture
  // takes it away. False when h is not a window or the desktop cannot show
  // pictures (the default).
  virtual bool SetWindowPicture(Hwnd h, const WindowPicture& picture) {
    (void)h;
    (void)picture;
    return false;
  }
  // The window's picture; nullopt when it has none or h is not a window.
  virtual std::optional<WindowPicture> GetWindowPicture(Hwnd h) {
    (void)h;
    return std::nullopt;
  }
};

}  // namespace corvane

#endif  // PLATFORM_API_WINDOW_WINDOW_MANAGER_H_
