// Windows, their state, relations and activation. Messages, timers, hooks,
// modal loops and painting are in memory_window_messages.cc.
#include "platform/window_model/memory_window_manager.h"

#include <algorithm>
#include <atomic>

namespace corvane {
namespace {

// Handles are unique in the process, so a stale handle never names a newer
// window, also across managers.
std::atomic<uint64_t> g_next_handle{0x10000};

// Each call returns a fresh handle from one process-wide atomic counter, so concurrent managers do
// not hand out the same value and a destroyed window's handle is not given to a later window.
Hwnd NewHandle() { return Hwnd{g_next_handle.fetch_add(4)}; }

}  // namespace

MemoryWindowManager::MemoryWindowManager(MessageLoop& loop) : loop_(loop) {}

// Sets the alive flag to false first, so tasks already posted through Queue, PostMessage or
// ScheduleTimer do nothing when they run. It then cancels each window's pending timer task.
MemoryWindowManager::~MemoryWindowManager() {
  *alive_ = false;
  for (auto& [h, w] : windows_) {
    for (auto& [id, timer] : w->timers) loop_.CancelDelayedTask(timer.task);
  }
}

// A record marked destroyed counts as absent even while its map entry still exists. Every public
// method therefore treats a window in the last step of DestroyWindow as gone.
MemoryWindowManager::WindowPtr MemoryWindowManager::Find(Hwnd h) {
  auto it = windows_.find(h);
  if (it == windows_.end() || it->second->destroyed) return nullptr;
  return it->second;
}

// A window is top-level unless it has WS_CHILD and a parent handle. A WS_CHILD window without a
// parent counts as top-level, and its rect is read in screen coordinates.
bool MemoryWindowManager::IsTopLevel(const Window& w) const {
  return !(w.style & WS_CHILD) || !w.parent;
}

// Example: WS_THICKFRAME with WS_EX_CLIENTEDGE and the full WS_CAPTION gives edge 3+2=5, so the
// insets are {5, 28, 5, 5}.
Rect MemoryWindowManager::FrameInsets(const Window& w) const {
  int32_t edge = 0;
  if ((w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | DS_MODALFRAME)) ||
      (w.ex_style & WS_EX_DLGMODALFRAME)) {
    edge += kBorderWidth;
  }
  if (w.ex_style & WS_EX_CLIENTEDGE) edge += 2;
  if (w.ex_style & WS_EX_STATICEDGE) edge += 1;
  // Every WS_CAPTION bit must be present; a single one of them adds no caption.
  const int32_t caption =
      (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
  return {edge, edge + caption, edge, edge};
}

// Each axis is clamped at zero. A 4 by 4 window with a 3-pixel border loses 3+3 per axis, so its
// client area is 0 by 0 rather than -2 by -2.
Size MemoryWindowManager::ClientSize(const Window& w) const {
  const Rect in = FrameInsets(w);
  return {std::max(0, w.rect.width() - in.left - in.right),
          std::max(0, w.rect.height() - in.top - in.bottom)};
}

// Recurses up the parent chain. A child's rect is relative to its parent's client area, so each
// level adds its parent's client origin, and then this window's own insets are added. Example: a
// captioned, bordered top-level window at (100,50) has its client origin at (103,76); a frameless
// child at (10,10) then has its client origin at (113,86). A child whose parent is gone is placed
// as if its rect were in screen coordinates.
Point MemoryWindowManager::ClientOrigin(const Window& w) {
  Point origin = w.rect.origin();
  if (!IsTopLevel(w)) {
    if (WindowPtr parent = Find(w.parent)) {
      const Point base = ClientOrigin(*parent);
      origin = {origin.x + base.x, origin.y + base.y};
    }
  }
  const Rect in = FrameInsets(w);
  return {origin.x + in.left, origin.y + in.top};
}

// The record is registered before WM_CREATE is sent, so the procedure can already use the handle.
// Registration covers the map, the creation order, the parent's child list and the live set read
// by other threads. A WM_CREATE result of -1 destroys the window. Any message may make the
// procedure destroy the window, so each later step checks Find again.
Hwnd MemoryWindowManager::CreateWindow(WindowParams params) {
  if (params.owner && !Find(params.owner)) return {};
  if (params.parent && !Find(params.parent)) return {};
  auto w = std::make_shared<Window>();
  w->hwnd = NewHandle();
  w->class_name = std::move(params.class_name);
  w->title = std::move(params.title);
  // WS_VISIBLE is stripped here and applied later through ShowWindow. The new window therefore
  // gets WM_SHOWWINDOW and the position messages, like a window shown after it was created.
  const bool show = params.style & WS_VISIBLE;
  w->style = params.style & ~WS_VISIBLE;
  w->ex_style = params.ex_style;
  w->rect = params.rect;
  w->owner = params.owner;
  w->parent = params.parent;
  w->control_id = params.control_id;
  w->dialog = params.dialog;
  w->proc = std::move(params.proc);
  const Hwnd h = w->hwnd;
  windows_.emplace(h, w);
  creation_order_.push_back(h);
  if (WindowPtr parent = Find(w->parent)) parent->children.push_back(h);
  {
    MutexLock lock(shared_mutex_);
    live_.insert(h);
  }
  if (SendMessage(h, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(h);
    return {};
  }
  if (!Find(h)) return {};
  // A dialog gets WM_INITDIALOG, with create_param in lparam, after WM_CREATE and before it is
  // shown.
  if (w->dialog) SendMessage(h, WM_INITDIALOG, 0, params.create_param);
  if (show && Find(h)) {
    // Child windows and WS_EX_NOACTIVATE windows are shown without taking activation.
    const bool no_activate =
        !IsTopLevel(*w) || (w->ex_style & WS_EX_NOACTIVATE);
    ShowWindow(h,
               no_activate ? ShowCommand::kShowNoActivate : ShowCommand::kShow);
  }
  return Find(h) ? h : Hwnd{};
}

// The destroying flag makes a nested call for the same window return false, for example when the
// procedure calls DestroyWindow from WM_DESTROY. The order is: owned windows, then hiding and
// dropping activation, capture and timers, then WM_DESTROY, children, focus and WM_NCDESTROY, and
// finally unlinking.
bool MemoryWindowManager::DestroyWindow(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w || w->destroying) return false;
  w->destroying = true;
  // Owned windows go first.
  std::vector<Hwnd> owned;
  // Handles are collected first because each nested DestroyWindow erases its own entry from
  // windows_, which would break iteration over the map.
  for (const auto& [other, record] : windows_) {
    if (record->owner == h && !record->destroyed) owned.push_back(other);
  }
  for (Hwnd o : owned) DestroyWindow(o);

  // The window is hidden before WM_DESTROY. DeactivateFor can still pass activation to the owner,
  // because the owner is destroyed only after its owned windows.
  w->style &= ~WS_VISIBLE;
  if (active_ == h) DeactivateFor(h);
  if (capture_ == h) ReleaseCapture();
  for (auto& [id, timer] : w->timers) loop_.CancelDelayedTask(timer.task);
  w->timers.clear();

  SendMessage(h, WM_DESTROY, 0, 0);
  // Iterates over a copy, because each child's DestroyWindow removes the child from this list
  // while this window can still be found.
  for (Hwnd child : std::vector<Hwnd>(w->children)) DestroyWindow(child);
  if (focus_ == h) focus_ = {};
  SendMessage(h, WM_NCDESTROY, 0, 0);

  // Marked destroyed before unlinking, so Find fails for it from here on. The record itself lives
  // on while any WindowPtr, such as the one held by a running CallProc, still refers to it.
  w->destroyed = true;
  if (WindowPtr parent = Find(w->parent)) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), h), c.end());
  }
  windows_.erase(h);
  creation_order_.erase(
      std::remove(creation_order_.begin(), creation_order_.end(), h),
      creation_order_.end());
  {
    // After this point, PostMessage from any thread returns false for the handle.
    MutexLock lock(shared_mutex_);
    live_.erase(h);
  }
  return true;
}

bool MemoryWindowManager::IsWindow(Hwnd h) { return Find(h) != nullptr; }

// Returns whether the window was visible before the call. Each command becomes a SetWindowPos that
// keeps position, size and z-order. Only kShow and kRestore let SetWindowPos activate the window.
// WM_SHOWWINDOW is sent only when visibility actually changes.
bool MemoryWindowManager::ShowWindow(Hwnd h, ShowCommand command) {
  WindowPtr w = Find(h);
  if (!w) return false;
  const bool was_visible = w->style & WS_VISIBLE;
  const uint32_t keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  switch (command) {
    case ShowCommand::kHide:
      if (was_visible) SendMessage(h, WM_SHOWWINDOW, 0, 0);
      SetWindowPos(h, ZOrder::kNoChange, {},
                   keep | SWP_NOACTIVATE | SWP_HIDEWINDOW);
      break;
    case ShowCommand::kShow:
    case ShowCommand::kRestore:
      if (command == ShowCommand::kRestore) w->style &= ~WS_MINIMIZE;
      if (!was_visible) SendMessage(h, WM_SHOWWINDOW, 1, 0);
      SetWindowPos(h, ZOrder::kNoChange, {}, keep | SWP_SHOWWINDOW);
      break;
    case ShowCommand::kShowNoActivate:
      if (!was_visible) SendMessage(h, WM_SHOWWINDOW, 1, 0);
      SetWindowPos(h, ZOrder::kNoChange, {},
                   keep | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      break;
    // A minimized window stays visible but gives activation to its owner when it was the active
    // window.
    case ShowCommand::kMinimize:
      w->style |= WS_MINIMIZE;
      if (!was_visible) SendMessage(h, WM_SHOWWINDOW, 1, 0);
      SetWindowPos(h, ZOrder::kNoChange, {},
                   keep | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      if (active_ == h) DeactivateFor(h);
      break;
  }
  return was_visible;
}

// A window is visible only if its own WS_VISIBLE bit is set and, for a child, every ancestor up to
// the top-level window is visible as well.
bool MemoryWindowManager::IsWindowVisible(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w || !(w->style & WS_VISIBLE)) return false;
  return IsTopLevel(*w) || IsWindowVisible(w->parent);
}

// The procedure receives a pointer to pos in WM_WINDOWPOSCHANGING, and whatever pos holds
// afterwards is what gets applied.
bool MemoryWindowManager::SetWindowPos(Hwnd h, ZOrder insert_after,
                                       const Rect& rect, uint32_t flags) {
  WindowPtr w = Find(h);
  if (!w) return false;
  WindowPos pos{h, insert_after, rect, flags};
  // Example: passing {0,0,200,100} with SWP_NOMOVE to a window at (50,60) gives origin (50,60) and
  // size 200 by 100. With SWP_NOSIZE as well, the passed rect is ignored entirely, which
  // ShowWindow relies on.
  if (flags & SWP_NOMOVE) {
    pos.rect = Rect::FromOriginSize(w->rect.origin(), pos.rect.size());
  }
  if (flags & SWP_NOSIZE) {
    pos.rect = Rect::FromOriginSize(pos.rect.origin(), w->rect.size());
  }
  if (flags & SWP_NOZORDER) pos.insert_after = ZOrder::kNoChange;
  SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!Find(h)) return false;

  // The old rect and client size are taken before pos is applied, so WM_MOVE and WM_SIZE fire only
  // on real changes.
  const Rect old_rect = w->rect;
  const Size old_client = ClientSize(*w);
  w->rect = pos.rect;
  switch (pos.insert_after) {
    case ZOrder::kNoChange:
    case ZOrder::kTop:
      break;
    case ZOrder::kTopmost:
      w->ex_style |= WS_EX_TOPMOST;
      break;
    case ZOrder::kNoTopmost:
      w->ex_style &= ~WS_EX_TOPMOST;
      break;
  }
  if (pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  // Hiding also drops activation, through DeactivateFor, and drops capture.
  if (pos.flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    if (active_ == h) DeactivateFor(h);
    if (capture_ == h) ReleaseCapture();
  }
  SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // The window was destroyed during WM_WINDOWPOSCHANGED. The change had already been applied, so
  // the call still reports success.
  if (!Find(h)) return true;
  if (w->rect.origin() != old_rect.origin()) {
    // For a top-level window, WM_MOVE carries the client-area origin in screen coordinates. For a
    // child, it carries the rect's origin relative to the parent.
    const Point origin =
        IsTopLevel(*w) ? ClientOrigin(*w) : Point{w->rect.left, w->rect.top};
    SendMessage(h, WM_MOVE, 0, MakeLparam(origin.x, origin.y));
  }
  SendSizeIfChanged(h, old_client);
  // The window is activated only when the flags allow it and it still exists, is top-level, is
  // visible and lacks WS_EX_NOACTIVATE.
  if (!(pos.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && Find(h) &&
      IsTopLevel(*w) && (w->style & WS_VISIBLE) &&
      !(w->ex_style & WS_EX_NOACTIVATE)) {
    SetActiveWindow(h);
  }
  return true;
}

// Compares client sizes rather than rects, so a style change that alters the frame insets also
// produces WM_SIZE. The message carries the new width and height.
void MemoryWindowManager::SendSizeIfChanged(Hwnd h, Size before) {
  WindowPtr w = Find(h);
  if (!w) return;
  const Size now = ClientSize(*w);
  if (now == before) return;
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MakeLparam(now.width, now.height));
}

bool MemoryWindowManager::MoveWindow(Hwnd h, const Rect& rect, bool repaint) {
  uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!repaint) flags |= SWP_NOREDRAW;
  return SetWindowPos(h, ZOrder::kNoChange, rect, flags);
}

// A child's rect is moved into screen coordinates by adding its parent's client origin. For a
// child whose parent is gone, no offset is added.
std::optional<Rect> MemoryWindowManager::GetWindowRect(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  if (IsTopLevel(*w)) return w->rect;
  WindowPtr parent = Find(w->parent);
  const Point base = parent ? ClientOrigin(*parent) : Point{};
  return w->rect.Offset(base.x, base.y);
}

// The client rect always starts at (0,0); only its size depends on the rect and the frame insets.
std::optional<Rect> MemoryWindowManager::GetClientRect(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  return Rect::FromOriginSize({0, 0}, ClientSize(*w));
}

std::optional<Point> MemoryWindowManager::ClientToScreen(Hwnd h, Point p) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  const Point o = ClientOrigin(*w);
  return Point{p.x + o.x, p.y + o.y};
}

std::optional<Point> MemoryWindowManager::ScreenToClient(Hwnd h, Point p) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  const Point o = ClientOrigin(*w);
  return Point{p.x - o.x, p.y - o.y};
}

uint32_t MemoryWindowManager::GetStyle(Hwnd h) {
  WindowPtr w = Find(h);
  return w ? w->style : 0;
}

uint32_t MemoryWindowManager::GetExStyle(Hwnd h) {
  WindowPtr w = Find(h);
  return w ? w->ex_style : 0;
}

// Returns the old style, or 0 for an unknown window. All bits are replaced as given, WS_VISIBLE
// and WS_DISABLED included, without WM_SHOWWINDOW or WM_ENABLE.
uint32_t MemoryWindowManager::SetStyle(Hwnd h, uint32_t style) {
  WindowPtr w = Find(h);
  if (!w) return 0;
  const uint32_t old = w->style;
  const Size before = ClientSize(*w);
  w->style = style;
  SendSizeIfChanged(h, before);
  return old;
}

uint32_t MemoryWindowManager::SetExStyle(Hwnd h, uint32_t ex_style) {
  WindowPtr w = Find(h);
  if (!w) return 0;
  const uint32_t old = w->ex_style;
  const Size before = ClientSize(*w);
  w->ex_style = ex_style;
  // Dropping WS_EX_LAYERED discards any saved layered attributes, so GetLayeredAttributes then
  // returns an empty optional.
  if (!(ex_style & WS_EX_LAYERED)) w->layered.reset();
  SendSizeIfChanged(h, before);
  return old;
}

bool MemoryWindowManager::SetLayeredAttributes(Hwnd h, ColorRef color_key,
                                               uint8_t alpha,
                                               uint32_t lwa_flags) {
  WindowPtr w = Find(h);
  // Fails when set_layered_supported(false) was called or the window lacks WS_EX_LAYERED.
  if (!w || !layered_supported_ || !(w->ex_style & WS_EX_LAYERED)) {
    return false;
  }
  w->layered = LayeredAttributes{color_key, alpha, lwa_flags};
  return true;
}

std::optional<LayeredAttributes> MemoryWindowManager::GetLayeredAttributes(
    Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  return w->layered;
}

std::optional<std::u16string> MemoryWindowManager::GetClassName(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  return w->class_name;
}

bool MemoryWindowManager::SetWindowPicture(Hwnd h,
                                           const WindowPicture& picture) {
  WindowPtr w = Find(h);
  if (!w) return false;
  // An empty picture clears the stored one, so GetWindowPicture then yields an empty optional
  // rather than an empty picture.
  if (picture.empty()) {
    w->picture.reset();
  } else {
    w->picture = picture;
  }
  return true;
}

std::optional<WindowPicture> MemoryWindowManager::GetWindowPicture(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  return w->picture;
}

bool MemoryWindowManager::SetWindowText(Hwnd h, std::u16string_view text) {
  WindowPtr w = Find(h);
  if (!w) return false;
  w->title = std::u16string(text);
  return true;
}

std::optional<std::u16string> MemoryWindowManager::GetWindowText(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return std::nullopt;
  return w->title;
}

// Returns whether the window was disabled before the call, and false for an unknown window.
// WM_ENABLE is sent only when the state changes. Disabling the focused window clears focus without
// sending WM_KILLFOCUS.
bool MemoryWindowManager::EnableWindow(Hwnd h, bool enable) {
  WindowPtr w = Find(h);
  if (!w) return false;
  const bool was_disabled = w->style & WS_DISABLED;
  if (was_disabled == !enable) return was_disabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    if (focus_ == h) focus_ = {};
  }
  SendMessage(h, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool MemoryWindowManager::IsWindowEnabled(Hwnd h) {
  WindowPtr w = Find(h);
  return w && !(w->style & WS_DISABLED);
}

Hwnd MemoryWindowManager::GetOwner(Hwnd h) {
  WindowPtr w = Find(h);
  return w ? w->owner : Hwnd{};
}

Hwnd MemoryWindowManager::GetParent(Hwnd h) {
  WindowPtr w = Find(h);
  return w ? w->parent : Hwnd{};
}

// Searches only the direct children, in the order they were attached, and returns the first match.
// FindChild below searches the same way.
Hwnd MemoryWindowManager::GetDlgItem(Hwnd dialog, int32_t control_id) {
  WindowPtr w = Find(dialog);
  if (!w) return {};
  for (Hwnd c : w->children) {
    WindowPtr child = Find(c);
    if (child && child->control_id == control_id) return c;
  }
  return {};
}

Hwnd MemoryWindowManager::FindChild(Hwnd parent,
                                    std::u16string_view class_name) {
  WindowPtr w = Find(parent);
  if (!w) return {};
  for (Hwnd c : w->children) {
    WindowPtr child = Find(c);
    if (child && child->class_name == class_name) return c;
  }
  return {};
}

std::vector<Hwnd> MemoryWindowManager::GetChildren(Hwnd parent) {
  WindowPtr w = Find(parent);
  return w ? w->children : std::vector<Hwnd>{};
}

std::vector<Hwnd> MemoryWindowManager::AllWindows() { return creation_order_; }

// The old active window gets WM_ACTIVATE with WA_INACTIVE and h in lparam. Then, if h survived
// that, h becomes active and gets WA_ACTIVE naming the previous window. Returns the previous
// active window, or null when h is unknown, a child or disabled.
Hwnd MemoryWindowManager::SetActiveWindow(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w || !IsTopLevel(*w) || (w->style & WS_DISABLED)) return {};
  const Hwnd previous = active_;
  if (previous == h) return previous;
  if (Find(previous)) {
    SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, HwndToLparam(h));
  }
  // The old window's handler destroyed h, so activation is left as it is and the previous handle
  // is returned.
  if (!Find(h)) return previous;
  active_ = h;
  SendMessage(h, WM_ACTIVATE, WA_ACTIVE, HwndToLparam(previous));
  return previous;
}

// Succeeds only if h actually became active, so an existing child or disabled window yields false.
bool MemoryWindowManager::SetForegroundWindow(Hwnd h) {
  WindowPtr w = Find(h);
  if (!w) return false;
  SetActiveWindow(h);
  return active_ == h;
}

// Activation falls back to the owner only if the owner is visible, enabled and not being
// destroyed. active_ is cleared before h is notified, so h's handler sees no active window. The
// owner is activated only if no handler activated another window in the meantime.
void MemoryWindowManager::DeactivateFor(Hwnd h) {
  WindowPtr w = Find(h);
  Hwnd next;
  if (w) {
    WindowPtr owner = Find(w->owner);
    if (owner && !owner->destroying && (owner->style & WS_VISIBLE) &&
        !(owner->style & WS_DISABLED)) {
      next = owner->hwnd;
    }
  }
  active_ = {};
  if (w) SendMessage(h, WM_ACTIVATE, WA_INACTIVE, HwndToLparam(next));
  if (next && Find(next) && !active_) {
    active_ = next;
    SendMessage(next, WM_ACTIVATE, WA_ACTIVE, HwndToLparam(h));
  }
}

// A null h clears focus. focus_ changes before either window is notified, so handlers already see
// the new focus. WM_KILLFOCUS and WM_SETFOCUS each carry the other window's handle value in
// wparam.
Hwnd MemoryWindowManager::SetFocus(Hwnd h) {
  const Hwnd previous = focus_;
  if (h && !Find(h)) return {};
  if (previous == h) return previous;
  focus_ = h;
  if (Find(previous)) {
    SendMessage(previous, WM_KILLFOCUS, static_cast<WPARAM>(h.value), 0);
  }
  if (Find(h)) {
    SendMessage(h, WM_SETFOCUS, static_cast<WPARAM>(previous.value), 0);
  }
  return previous;
}

// The cursor is read and written under the mutex because PostMessage reads cursor_ from other
// threads.
Point MemoryWindowManager::GetCursorPos() {
  MutexLock lock(shared_mutex_);
  return cursor_;
}

void MemoryWindowManager::SetCursorPos(Point p) {
  MutexLock lock(shared_mutex_);
  cursor_ = p;
}

// Returns null for an unknown window and leaves capture unchanged. Otherwise the previous
// capturer, if it still exists, gets WM_CAPTURECHANGED naming the new one.
Hwnd MemoryWindowManager::SetCapture(Hwnd h) {
  if (!Find(h)) return {};
  const Hwnd previous = capture_;
  if (previous == h) return previous;
  capture_ = h;
  if (Find(previous)) {
    SendMessage(previous, WM_CAPTURECHANGED, 0, HwndToLparam(h));
  }
  return previous;
}

// Returns false when no window has the capture. The released window gets WM_CAPTURECHANGED with 0
// in lparam.
bool MemoryWindowManager::ReleaseCapture() {
  const Hwnd previous = capture_;
  if (!previous) return false;
  capture_ = {};
  if (Find(previous)) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return true;
}

}  // namespace corvane
