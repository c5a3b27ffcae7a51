/*
 * Keeps the map from tab window to add-on under one mutex. Register and Unregister move the
 * displaced reference into a local that is declared before the lock scope, so that reference is
 * released only after the lock is let go.
 */
#include "signin/window_registry.h"

#include <utility>

namespace corvane {

void WindowRegistry::Register(WindowId tab_window,
                              ComPtr<IVeyLumenoBho> addon) {
  // A zero window or a null add-on returns before the lock is taken.
  if (tab_window == 0 || !addon) return;
  ComPtr<IVeyLumenoBho> replaced;
  {
    MutexLock lock(mutex_);
    ComPtr<IVeyLumenoBho>& slot = entries_[tab_window];
    // operator[] makes an empty slot for a new window. exchange stores the new add-on and hands
    // back the previous one, which is null if there was none.
    replaced = std::exchange(slot, std::move(addon));
  }
  // `replaced` is released here, outside the lock.
}

bool WindowRegistry::Unregister(WindowId tab_window, IVeyLumenoBho* only) {
  ComPtr<IVeyLumenoBho> removed;
  {
    MutexLock lock(mutex_);
    auto it = entries_.find(tab_window);
    if (it == entries_.end()) return false;
    // With `only` set, identity is compared through IsSameObject, so an entry holding another
    // object stays.
    if (only && !IsSameObject(it->second.get(), only)) return false;
    removed = std::move(it->second);
    entries_.erase(it);
  }
  return true;
}

ComPtr<IVeyLumenoBho> WindowRegistry::Lookup(WindowId tab_window) const {
  MutexLock lock(mutex_);
  auto it = entries_.find(tab_window);
  // Copying the ComPtr gives the caller its own reference.
  return it == entries_.end() ? nullptr : it->second;
}

size_t WindowRegistry::size() const {
  MutexLock lock(mutex_);
  return entries_.size();
}

WindowRegistry& ProcessWindowRegistry() {
  // Never destroyed: add-on objects may still unregister while the
  // process ends.
  static WindowRegistry* const registry = new WindowRegistry();
  return *registry;
}

}  // namespace corvane
