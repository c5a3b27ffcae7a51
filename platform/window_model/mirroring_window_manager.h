// MirroringWindowManager: the window model of a toolkit front end. Every
// call goes to the in-memory WindowManager underneath (messages, timers,
// modal loops, style bits and rectangles keep their exact semantics), and
// a window that has a WindowMirror attached is shown on the desktop by it:
// after each call that can change a window's place, visibility, stacking,
// opacity or caption, its mirror gets the new state (only when it
// changed). A window's picture (SetWindowPicture) goes to its mirror as
// it is set, and at Attach.
//
// Windows that show a picture are the kind a front end mirrors on its
// own: when such a window is visible without a mirror, the picture mirror
// factory (when set) is asked for one, after the call that showed it.
//
// Ownership: the window system owns it; `inner` must outlive it; a mirror
// stays attached until Detach or the window's destruction. Threads: as
// WindowManager (PostMessage from any thread, the rest on the window
// thread).
#ifndef PLATFORM_WINDOW_MODEL_MIRRORING_WINDOW_MANAGER_H_
#define PLATFORM_WINDOW_MODEL_MIRRORING_WINDOW_MANAGER_H_

#include <functional>
#include <map>
#include <set>

#include "platform/api/window/window_manager.h"
#include "platform/window_model/window_mirror.h"

namespace corvane {

class MirroringWindowManager : public WindowManager {
 public:
  explicit MirroringWindowManager(WindowManager& inner) : inner_(inner) {}

  // Shows h through mirror from now on; mirror gets h's current state at
  // once. False when h is not a window.
  bool Attach(Hwnd h, WindowMirror* mirror);
  void Detach(Hwnd h);
  // The state a mirror of h would show (nullopt when h is not a window).
  std::optional<MirroredState> StateOf(Hwnd h);
  // Called with a visible window that has a picture and no mirror; it may
  // Attach one. Called again for that window whenever a sync finds it so,
  // so a factory that fails should remember it.
  void set_picture_mirror_factory(std::function<void(Hwnd)> factory) {
    picture_mirror_factory_ = std::move(factory);
  }

  MessageLoop& loop() override { return inner_.loop(); }
  Hwnd CreateWindow(WindowParams params) override {
    return inner_.CreateWindow(std::move(params));
  }
  bool DestroyWindow(Hwnd h) override;
  bool IsWindow(Hwnd h) override { return inner_.IsWindow(h); }
  bool ShowWindow(Hwnd h, ShowCommand command) override;
  bool IsWindowVisible(Hwnd h) override { return inner_.IsWindowVisible(h); }
  bool SetWindowPos(Hwnd h, ZOrder insert_after, const Rect& rect,
                    uint32_t flags) override;
  bool MoveWindow(Hwnd h, const Rect& rect, bool repaint) override;
  std::optional<Rect> GetWindowRect(Hwnd h) override {
    return inner_.GetWindowRect(h);
  }
  std::optional<Rect> GetClientRect(Hwnd h) override {
    return inner_.GetClientRect(h);
  }
  std::optional<Point> ClientToScreen(Hwnd h, Point p) override {
    return inner_.ClientToScreen(h, p);
  }
  std::optional<Point> ScreenToClient(Hwnd h, Point p) override {
    return inner_.ScreenToClient(h, p);
  }
  uint32_t GetStyle(Hwnd h) override { return inner_.GetStyle(h); }
  uint32_t GetExStyle(Hwnd h) override { return inner_.GetExStyle(h); }
  uint32_t SetStyle(Hwnd h, uint32_t style) override;
  uint32_t SetExStyle(Hwnd h, uint32_t ex_style) override;
  bool SupportsLayeredWindows() override {
    return inner_.SupportsLayeredWindows();
  }
  bool SetLayeredAttributes(Hwnd h, ColorRef color_key, uint8_t alpha,
                            uint32_t lwa_flags) override;
  std::optional<LayeredAttributes> GetLayeredAttributes(Hwnd h) override {
    return inner_.GetLayeredAttributes(h);
  }
  bool SetWindowText(Hwnd h, std::u16string_view text) override;
  std::optional<std::u16string> GetWindowText(Hwnd h) override {
    return inner_.GetWindowText(h);
  }
  bool EnableWindow(Hwnd h, bool enable) override {
    return inner_.EnableWindow(h, enable);
  }
  bool IsWindowEnabled(Hwnd h) override { return inner_.IsWindowEnabled(h); }
  Hwnd GetOwner(Hwnd h) override { return inner_.GetOwner(h); }
  Hwnd GetParent(Hwnd h) override { return inner_.GetParent(h); }
  Hwnd GetDlgItem(Hwnd dialog, int32_t control_id) override {
    return inner_.GetDlgItem(dialog, control_id);
  }
  Hwnd FindChild(Hwnd parent, std::u16string_view class_name) override {
    return inner_.FindChild(parent, class_name);
  }
  std::vector<Hwnd> GetChildren(Hwnd parent) override {
    return inner_.GetChildren(parent);
  }
  Hwnd GetActiveWindow() override { return inner_.GetActiveWindow(); }
  Hwnd SetActiveWindow(Hwnd h) override;
  Hwnd GetForegroundWindow() override { return inner_.GetForegroundWindow(); }
  bool SetForegroundWindow(Hwnd h) override;
  Hwnd SetFocus(Hwnd h) override { return inner_.SetFocus(h); }
  Hwnd GetFocus() override { return inner_.GetFocus(); }
  bool PostMessage(Hwnd h, MessageId message, WPARAM wparam,
                   LPARAM lparam) override {
    return inner_.PostMessage(h, message, wparam, lparam);
  }
  LRESULT SendMessage(Hwnd h, MessageId message, WPARAM wparam,
                      LPARAM lparam) override {
    return inner_.SendMessage(h, message, wparam, lparam);
  }
  bool SetTimer(Hwnd h, uintptr_t id, int64_t period_ms) override {
    return inner_.SetTimer(h, id, period_ms);
  }
  bool KillTimer(Hwnd h, uintptr_t id) override {
    return inner_.KillTimer(h, id);
  }
  HookId SetGetMessageHook(GetMessageHook hook) override {
    return inner_.SetGetMessageHook(std::move(hook));
  }
  bool UnhookGetMessageHook(HookId id) override {
    return inner_.UnhookGetMessageHook(id);
  }
  bool RunModalLoop(const std::function<bool()>& done) override {
    return inner_.RunModalLoop(done);
  }
  intptr_t DoModal(Hwnd dialog) override;
  bool EndDialog(Hwnd dialog, intptr_t result) override {
    return inner_.EndDialog(dialog, result);
  }
  bool InvalidateWindow(Hwnd h, bool erase) override {
    return inner_.InvalidateWindow(h, erase);
  }
  bool UpdateWindow(Hwnd h) override { return inner_.UpdateWindow(h); }
  bool SetWindowPicture(Hwnd h, const WindowPicture& picture) override;
  std::optional<WindowPicture> GetWindowPicture(Hwnd h) override {
    return inner_.GetWindowPicture(h);
  }

 private:
  struct Attached {
    WindowMirror* mirror = nullptr;
    std::optional<MirroredState> shown;  // last state given to the mirror
  };
  // Gives every attached window whose state changed its new state, and
  // tells the mirrors of windows that are gone; then asks the picture
  // mirror factory for the visible picture windows without a mirror.
  void SyncAll();

  WindowManager& inner_;
  std::map<Hwnd, Attached> attached_;
  // Windows whose picture was set (and not taken away) through this.
  std::set<Hwnd> pictured_;
  std::function<void(Hwnd)> picture_mirror_factory_;
};

}  // namespace corvane

#endif  // PLATFORM_WINDOW_MODEL_MIRRORING_WINDOW_MANAGER_H_
