/*
 * Implements the mirroring window manager. Each state-changing call is forwarded to the inner
 * manager and then followed by SyncAll. SyncAll compares each attached window's current StateOf
 * with the last state its mirror got, and applies only the ones that differ. It also tells the
 * mirrors of vanished windows through Destroyed, removes destroyed windows from the pictured set
 * and, when a factory is set, asks it to mirror visible pictured windows that have none. Pictures
 * reach a mirror directly, at Attach and on SetWindowPicture, not through SyncAll.
 */
#include "platform/window_model/mirroring_window_manager.h"

#include <vector>

#include "platform/api/window/window_styles.h"

namespace corvane {

bool MirroringWindowManager::Attach(Hwnd h, WindowMirror* mirror) {
  if (!mirror || !inner_.IsWindow(h)) return false;
  // shown is reset to nullopt, which never equals a present state, so the SyncAll below applies
  // h's state; attaching again replaces any earlier mirror.
  attached_[h] = Attached{mirror, std::nullopt};
  std::optional<WindowPicture> picture = inner_.GetWindowPicture(h);
  if (picture) mirror->ShowPicture(*picture);
  SyncAll();
  return true;
}

void MirroringWindowManager::Detach(Hwnd h) { attached_.erase(h); }

std::optional<MirroredState> MirroringWindowManager::StateOf(Hwnd h) {
  std::optional<Rect> rect = inner_.GetWindowRect(h);
  if (!rect) return std::nullopt;
  MirroredState state;
  state.rect = *rect;
  const std::optional<Rect> client = inner_.GetClientRect(h);
  const std::optional<Point> origin = inner_.ClientToScreen(h, {0, 0});
  // Without a client rectangle or its screen origin the whole window rectangle is used; otherwise,
  // say, an 80 by 60 client at screen (10, 30) gives a rectangle of that size from (10, 30).
  state.client =
      client && origin ? Rect::FromOriginSize(*origin, client->size()) : *rect;
  state.visible = inner_.IsWindowVisible(h);
  const uint32_t ex_style = inner_.GetExStyle(h);
  state.topmost = (ex_style & WS_EX_TOPMOST) != 0;
  state.owned = static_cast<bool>(inner_.GetOwner(h));
  // Alpha and colour key are reported only while WS_EX_LAYERED is set and only for the flags
  // present, so clearing the style makes both nullopt.
  if (ex_style & WS_EX_LAYERED) {
    std::optional<LayeredAttributes> layered = inner_.GetLayeredAttributes(h);
    if (layered && (layered->flags & LWA_ALPHA)) state.alpha = layered->alpha;
    if (layered && (layered->flags & LWA_COLORKEY)) {
      state.color_key = layered->color_key;
    }
  }
  state.title = inner_.GetWindowText(h).value_or(std::u16string());
  return state;
}

void MirroringWindowManager::SyncAll() {
  std::vector<Hwnd> handles;
  // Handles are copied first and each looked up again, because a mirror called below may Attach or
  // Detach and change attached_ during the walk.
  for (const auto& [h, attached] : attached_) handles.push_back(h);
  for (Hwnd h : handles) {
    auto it = attached_.find(h);
    if (it == attached_.end()) continue;  // detached by an earlier mirror
    std::optional<MirroredState> state = StateOf(h);
    WindowMirror* mirror = it->second.mirror;
    if (!state) {
      // The entry is erased before Destroyed is called, so nothing is applied to that mirror
      // afterwards.
      attached_.erase(it);
      mirror->Destroyed();
      continue;
    }
    if (it->second.shown == state) continue;
    it->second.shown = state;
    mirror->Apply(*state);
  }
  if (pictured_.empty()) return;
  // Candidates are gathered in a first pass because a factory may Attach, whose own SyncAll
  // changes pictured_ and attached_.
  std::vector<Hwnd> wanting;
  for (auto it = pictured_.begin(); it != pictured_.end();) {
    if (!inner_.IsWindow(*it)) {
      it = pictured_.erase(it);
      continue;
    }
    if (!attached_.contains(*it) && inner_.IsWindowVisible(*it)) {
      wanting.push_back(*it);
    }
    ++it;
  }
  if (!picture_mirror_factory_) return;
  for (Hwnd h : wanting) {
    // An earlier factory call may have attached it already.
    if (!attached_.contains(h) && inner_.IsWindowVisible(h)) {
      picture_mirror_factory_(h);
    }
  }
}

bool MirroringWindowManager::SetWindowPicture(Hwnd h,
                                              const WindowPicture& picture) {
  // Nothing is recorded when the inner manager refuses, e.g. for a handle that is not a window.
  if (!inner_.SetWindowPicture(h, picture)) return false;
  // An empty picture takes the window out of the factory's candidates, but an attached mirror
  // still receives it.
  if (picture.empty()) {
    pictured_.erase(h);
  } else {
    pictured_.insert(h);
  }
  auto it = attached_.find(h);
  if (it != attached_.end()) it->second.mirror->ShowPicture(picture);
  SyncAll();
  return true;
}

bool MirroringWindowManager::DestroyWindow(Hwnd h) {
  bool ok = inner_.DestroyWindow(h);
  SyncAll();
  return ok;
}

bool MirroringWindowManager::ShowWindow(Hwnd h, ShowCommand command) {
  bool was_visible = inner_.ShowWindow(h, command);
  SyncAll();
  return was_visible;
}

bool MirroringWindowManager::SetWindowPos(Hwnd h, ZOrder insert_after,
                                          const Rect& rect, uint32_t flags) {
  bool ok = inner_.SetWindowPos(h, insert_after, rect, flags);
  SyncAll();
  return ok;
}

bool MirroringWindowManager::MoveWindow(Hwnd h, const Rect& rect,
                                        bool repaint) {
  bool ok = inner_.MoveWindow(h, rect, repaint);
  SyncAll();
  return ok;
}

uint32_t MirroringWindowManager::SetStyle(Hwnd h, uint32_t style) {
  uint32_t old = inner_.SetStyle(h, style);
  SyncAll();
  return old;
}

uint32_t MirroringWindowManager::SetExStyle(Hwnd h, uint32_t ex_style) {
  uint32_t old = inner_.SetExStyle(h, ex_style);
  SyncAll();
  return old;
}

bool MirroringWindowManager::SetLayeredAttributes(Hwnd h, ColorRef color_key,
                                                  uint8_t alpha,
                                                  uint32_t lwa_flags) {
  bool ok = inner_.SetLayeredAttributes(h, color_key, alpha, lwa_flags);
  SyncAll();
  return ok;
}

bool MirroringWindowManager::SetWindowText(Hwnd h, std::u16string_view text) {
  bool ok = inner_.SetWindowText(h, text);
  SyncAll();
  return ok;
}

Hwnd MirroringWindowManager::SetActiveWindow(Hwnd h) {
  Hwnd old = inner_.SetActiveWindow(h);
  SyncAll();
  return old;
}

bool MirroringWindowManager::SetForegroundWindow(Hwnd h) {
  bool ok = inner_.SetForegroundWindow(h);
  SyncAll();
  // Activate follows the sync, so the mirror already holds the new state, and it is called only
  // when the inner call succeeded.
  auto it = attached_.find(h);
  if (ok && it != attached_.end()) it->second.mirror->Activate();
  return ok;
}

intptr_t MirroringWindowManager::DoModal(Hwnd dialog) {
  // Windows may change during the modal loop; they are synced once after it returns.
  intptr_t result = inner_.DoModal(dialog);
  SyncAll();
  return result;
}

}  // namespace corvane
