#include "signin/handle_window.h"

#include <algorithm>
#include <utility>

namespace corvane {
namespace {

// Overwrites a text before its memory is given back.
void Wipe(std::u16string& text) {
  std::fill(text.begin(), text.end(), u'\0');
  text.clear();
}

}  // namespace

// --- HandleWindowSlot ---

void HandleWindowSlot::CloseCurrent(WindowManager& windows) {
  Hwnd mine;
  {
    MutexLock lock(mutex_);
    if (!windows_) return;
    if (windows_ != &windows) {
      // Another tab thread's window: only its thread may destroy it.
      windows_->PostMessage(window_, WM_CLOSE, 0, 0);
      windows_ = nullptr;
      window_ = Hwnd{};
      return;
    }
    mine = std::exchange(window_, Hwnd{});
    windows_ = nullptr;
  }
  // Outside the lock: the window forgets itself as it goes.
  windows.DestroyWindow(mine);
}

void HandleWindowSlot::Set(WindowManager& windows, Hwnd window) {
  MutexLock lock(mutex_);
  windows_ = &windows;
  window_ = window;
}

void HandleWindowSlot::Forget(const WindowManager& windows, Hwnd window) {
  MutexLock lock(mutex_);
  if (windows_ == &windows && window_ == window) {
    windows_ = nullptr;
    window_ = Hwnd{};
  }
}

Hwnd HandleWindowSlot::current() const {
  MutexLock lock(mutex_);
  return window_;
}

// --- CHandleWindow ---

CHandleWindow::CHandleWindow(WindowManager& windows, HandleWindowSlot& slot,
                             AccountFillTarget target, Hwnd document_window,
                             std::u16string user_id, std::u16string passwd)
    : windows_(windows),
      slot_(slot),
      target_(std::move(target)),
      document_window_(document_window),
      user_id_(std::move(user_id)),
      passwd_(std::move(passwd)) {}

CHandleWindow::~CHandleWindow() {
  if (hwnd_) slot_.Forget(windows_, hwnd_);
  Wipe(user_id_);
  Wipe(passwd_);
}

Hwnd CHandleWindow::Create(WindowManager& windows, HandleWindowSlot& slot,
                           AccountFillTarget target, Hwnd document_window,
                           std::u16string_view user_id,
                           std::u16string_view passwd) {
  std::shared_ptr<CHandleWindow> self(
      new CHandleWindow(windows, slot, std::move(target), document_window,
                        std::u16string(user_id), std::u16string(passwd)));
  slot.CloseCurrent(windows);

  WindowParams params;
  params.class_name = u"#32770";
  params.style = WS_POPUP;  // never WS_VISIBLE: it is not shown
  params.ex_style = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  params.rect = Rect{0, 0, 1, 1};
  params.control_id = kTemplateId;
  params.dialog = true;
  params.proc = [self](const Message& message) {
    return self->OnMessage(message);
  };
  const Hwnd hwnd = windows.CreateWindow(std::move(params));
  if (hwnd && windows.IsWindow(hwnd)) slot.Set(windows, hwnd);
  return hwnd;
}

std::optional<LRESULT> CHandleWindow::OnMessage(const Message& message) {
  switch (message.message) {
    case WM_INITDIALOG:
      hwnd_ = message.hwnd;
      windows_.SetTimer(message.hwnd, kTimerId, kTickMs);
      return 1;
    case WM_TIMER:
      if (message.wparam != kTimerId) return std::nullopt;
      OnTimer(message.hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Its own background; there is nothing to paint, it never shows.
      return 1;
    case WM_CLOSE:
      windows_.DestroyWindow(message.hwnd);
      return 0;
    case WM_NCDESTROY:
      slot_.Forget(windows_, message.hwnd);
      Wipe(user_id_);
      Wipe(passwd_);
      target_ = AccountFillTarget{};
      return 0;
    default:
      return std::nullopt;
  }
}

void CHandleWindow::OnTimer(Hwnd hwnd) {
  if (tick_ >= kTickCount) return;
  const int tick = tick_++;
  KeystrokeStep(windows_, target_, document_window_, user_id_, passwd_, tick);
  if (tick_ >= kTickCount && windows_.IsWindow(hwnd)) {
    windows_.KillTimer(hwnd, kTimerId);
    windows_.DestroyWindow(hwnd);
  }
}

}  // namespace corvane
