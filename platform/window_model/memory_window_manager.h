// MemoryWindowManager: the WindowManager of the window model, which every
// program runs on (the browser host and renovo in production, with
// MirroringWindowManager showing chosen windows on a real screen; tests and
// tools on their own). Windows are records (no pixels); messages, timers and
// hooks run on the MessageLoop it is given (the program's real loop, or a
// VirtualMessageLoop in tests, so timers tick in virtual time). It also keeps
// the cursor position and the mouse capture, which MemoryInputState reads.
//
// A window's picture (SetWindowPicture) is kept as data, for tests and the
// toolkit front ends to read.
//
// Frame metrics of this desktop (what separates a window's rectangle from
// its client area): 3 pixels on each side for any border (WS_BORDER,
// WS_DLGFRAME, WS_THICKFRAME, DS_MODALFRAME or WS_EX_DLGMODALFRAME),
// 2 more for WS_EX_CLIENTEDGE, 1 more for WS_EX_STATICEDGE, and a caption
// of 23 pixels for WS_CAPTION. A borderless window's client area is its
// rectangle.
//
// Simplifications, all invisible to the logic's contracts: no stacking
// order beyond the topmost bit; painting happens only when asked
// (InvalidateWindow); a posted WM_PAINT and WM_TIMER travel through the
// queue like other messages; null messages (rewritten by a hook to WM_NULL)
// are dropped instead of dispatched.
//
// Ownership: the program, test or tool owns it; the loop must outlive it.
// Threads: as WindowManager (PostMessage from any thread). Messages still
// queued when it is destroyed are dropped.
#ifndef PLATFORM_WINDOW_MODEL_MEMORY_WINDOW_MANAGER_H_
#define PLATFORM_WINDOW_MODEL_MEMORY_WINDOW_MANAGER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/api/window/window_manager.h"

namespace corvane {

class MemoryWindowManager : public WindowManager {
 public:
  // Periods below this are raised to it (as the desktop does).
  static constexpr int64_t kMinimumTimerPeriodMs = 10;
  // Caption height and border width of this desktop.
  static constexpr int32_t kCaptionHeight = 23;
  static constexpr int32_t kBorderWidth = 3;

  explicit MemoryWindowManager(MessageLoop& loop);
  MemoryWindowManager(const MemoryWindowManager&) = delete;
  MemoryWindowManager& operator=(const MemoryWindowManager&) = delete;
  ~MemoryWindowManager() override;

  // WindowManager.
  MessageLoop& loop() override { return loop_; }
  Hwnd CreateWindow(WindowParams params) override;
  bool DestroyWindow(Hwnd h) override;
  bool IsWindow(Hwnd h) override;
  bool ShowWindow(Hwnd h, ShowCommand command) override;
  bool IsWindowVisible(Hwnd h) override;
  bool SetWindowPos(Hwnd h, ZOrder insert_after, const Rect& rect,
                    uint32_t flags) override;
  bool MoveWindow(Hwnd h, const Rect& rect, bool repaint) override;
  std::optional<Rect> GetWindowRect(Hwnd h) override;
  std::optional<Rect> GetClientRect(Hwnd h) override;
  std::optional<Point> ClientToScreen(Hwnd h, Point p) override;
  std::optional<Point> ScreenToClient(Hwnd h, Point p) override;
  uint32_t GetStyle(Hwnd h) override;
  uint32_t GetExStyle(Hwnd h) override;
  uint32_t SetStyle(Hwnd h, uint32_t style) override;
  uint32_t SetExStyle(Hwnd h, uint32_t ex_style) override;
  bool SupportsLayeredWindows() override { return layered_supported_; }
  bool SetLayeredAttributes(Hwnd h, ColorRef color_key, uint8_t alpha,
                            uint32_t lwa_flags) override;
  std::optional<LayeredAttributes> GetLayeredAttributes(Hwnd h) override;
  bool SetWindowText(Hwnd h, std::u16string_view text) override;
  std::optional<std::u16string> GetWindowText(Hwnd h) override;
  bool EnableWindow(Hwnd h, bool enable) override;
  bool IsWindowEnabled(Hwnd h) override;
  Hwnd GetOwner(Hwnd h) override;
  Hwnd GetParent(Hwnd h) override;
  Hwnd GetDlgItem(Hwnd dialog, int32_t control_id) override;
  Hwnd FindChild(Hwnd parent, std::u16string_view class_name) override;
  std::vector<Hwnd> GetChildren(Hwnd parent) override;
  Hwnd GetActiveWindow() override { return active_; }
  Hwnd SetActiveWindow(Hwnd h) override;
  Hwnd GetForegroundWindow() override { return active_; }
  bool SetForegroundWindow(Hwnd h) override;
  Hwnd SetFocus(Hwnd h) override;
  Hwnd GetFocus() override { return focus_; }
  bool PostMessage(Hwnd h, MessageId message, WPARAM wparam,
                   LPARAM lparam) override;
  LRESULT SendMessage(Hwnd h, MessageId message, WPARAM wparam,
                      LPARAM lparam) override;
  bool SetTimer(Hwnd h, uintptr_t id, int64_t period_ms) override;
  bool KillTimer(Hwnd h, uintptr_t id) override;
  HookId SetGetMessageHook(GetMessageHook hook) override;
  bool UnhookGetMessageHook(HookId id) override;
  bool RunModalLoop(const std::function<bool()>& done) override;
  intptr_t DoModal(Hwnd dialog) override;
  bool EndDialog(Hwnd dialog, intptr_t result) override;
  bool InvalidateWindow(Hwnd h, bool erase) override;
  bool UpdateWindow(Hwnd h) override;
  bool SetWindowPicture(Hwnd h, const WindowPicture& picture) override;
  std::optional<WindowPicture> GetWindowPicture(Hwnd h) override;

  // Cursor and capture (read through MemoryInputState).
  Point GetCursorPos();
  void SetCursorPos(Point p);
  Hwnd SetCapture(Hwnd h);
  bool ReleaseCapture();
  Hwnd GetCapture() { return capture_; }

  // --- Test controls ---

  // The user's mouse: moves the cursor to screen point `screen` and posts
  // message (WM_MOUSEMOVE, WM_LBUTTONDOWN ...) with the point in client
  // coordinates to the capture window, or to `target` when none has the
  // capture. False when there is no window to receive it.
  bool PostMouse(Hwnd target, MessageId message, Point screen, WPARAM keys = 0);
  // A wheel turn over `screen` (delta 120 per notch, negative downwards);
  // WM_MOUSEWHEEL carries screen coordinates.
  bool PostWheel(Hwnd target, int32_t delta, Point screen);
  // Whether SetLayeredAttributes works (an old desktop lacks it).
  void set_layered_supported(bool supported) { layered_supported_ = supported; }
  // Timers running on h, by id, with their periods.
  std::map<uintptr_t, int64_t> Timers(Hwnd h);
  // WM_PAINT messages h has received.
  int PaintCount(Hwnd h);
  // Installed hooks.
  size_t HookCount() const { return hooks_.size(); }
  // The window's class name (WindowParams::class_name).
  std::optional<std::u16string> GetClassName(Hwnd h);
  // Every window that exists, in creation order.
  std::vector<Hwnd> AllWindows();

 private:
  struct Timer {
    int64_t period_ms = 0;
    MessageLoop::DelayedTaskId task = 0;
    uint64_t generation = 0;
  };
  struct Window {
    Hwnd hwnd;
    std::u16string class_name;
    std::u16string title;
    uint32_t style = 0;
    uint32_t ex_style = 0;
    Rect rect;  // screen; a child's relative to its parent's client area
    Hwnd owner;
    Hwnd parent;
    int32_t control_id = 0;
    bool dialog = false;
    WindowProc proc;
    std::optional<LayeredAttributes> layered;
    std::optional<WindowPicture> picture;
    std::vector<Hwnd> children;
    std::map<uintptr_t, Timer> timers;
    bool paint_pending = false;
    bool erase_pending = false;
    bool paint_queued = false;
    int paint_count = 0;
    bool destroying = false;
    bool destroyed = false;
    bool modal = false;
    std::optional<intptr_t> end_result;
  };
  using WindowPtr = std::shared_ptr<Window>;

  WindowPtr Find(Hwnd h);
  bool IsTopLevel(const Window& w) const;
  // Border and caption sizes: left, top, right, bottom.
  Rect FrameInsets(const Window& w) const;
  // Screen position of the client area's top-left corner.
  Point ClientOrigin(const Window& w);
  Size ClientSize(const Window& w) const;

  // Hooks, then the window procedure (or the default handling).
  void DeliverQueued(Message message);
  LRESULT CallProc(const WindowPtr& w, const Message& message);
  LRESULT DefaultProc(const WindowPtr& w, const Message& message);
  Message MakeMessage(Hwnd h, MessageId message, WPARAM wparam, LPARAM lparam);
  // Runs `task` on the loop unless this manager is gone by then.
  void Queue(std::function<void()> task);
  void ScheduleTimer(Hwnd h, uintptr_t id, Timer& timer);
  void OnTimer(Hwnd h, uintptr_t id, uint64_t generation);
  void DeliverPaint(Hwnd h);
  // Moves activation away from h (hidden or destroyed): to its owner when
  // that is visible, else to nothing.
  void DeactivateFor(Hwnd h);
  void SendSizeIfChanged(Hwnd h, Size before);

  MessageLoop& loop_;
  // Lets queued tasks tell whether this manager still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::map<Hwnd, WindowPtr> windows_;
  std::vector<Hwnd> creation_order_;
  Hwnd active_;
  Hwnd focus_;
  Hwnd capture_;
  bool layered_supported_ = true;
  std::vector<std::pair<HookId, std::shared_ptr<GetMessageHook>>> hooks_;
  HookId next_hook_ = 1;
  uint64_t next_timer_generation_ = 1;

  // What PostMessage reads from other threads.
  Mutex shared_mutex_;
  std::set<Hwnd> live_ GUARDED_BY(shared_mutex_);
  Point cursor_ GUARDED_BY(shared_mutex_);
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_MEMORY_WINDOW_MANAGER_H_
