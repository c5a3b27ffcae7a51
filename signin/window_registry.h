// WindowRegistry: the process-wide map from a tab window to the sign-in
// add-on object of that tab. Add-on objects register themselves when they
// are sited and unregister when they are deinitialised; the toolbar button
// of a tab looks its add-on object up here.
//
// Each entry holds one reference on its add-on object. References are
// released after the registry's lock is let go, so an add-on object whose
// last reference goes with its entry may use the registry while it is
// destroyed.
//
// Ownership: ProcessWindowRegistry() is the one instance of the add-on
// library (it lives until the process ends); tests make their own.
// Threads: tabs may run on different threads; every member takes the one
// lock of the registry.
#ifndef SIGNIN_WINDOW_REGISTRY_H_
#define SIGNIN_WINDOW_REGISTRY_H_

#include <cstddef>
#include <map>

#include "base/mutex.h"
#include "platform/api/page/page_types.h"
#include "signin/vey_lumeno_interfaces.h"

namespace corvane {

class WindowRegistry {
 public:
  WindowRegistry() = default;
  WindowRegistry(const WindowRegistry&) = delete;
  WindowRegistry& operator=(const WindowRegistry&) = delete;

  // Stores addon (with a reference) for tab_window, replacing an entry of
  // the same window. A zero window or a null add-on stores nothing.
  void Register(WindowId tab_window, ComPtr<IVeyLumenoBho> addon);
  // Removes the entry of tab_window and releases its reference. With
  // `only` set, the entry is removed only when it holds that object (an
  // add-on object that was replaced for its window does not remove its
  // successor). False when nothing was removed.
  bool Unregister(WindowId tab_window, IVeyLumenoBho* only = nullptr);
  // The add-on object of tab_window (a new reference), or null.
  ComPtr<IVeyLumenoBho> Lookup(WindowId tab_window) const;
  size_t size() const;

 private:
  mutable Mutex mutex_;
  std::map<WindowId, ComPtr<IVeyLumenoBho>> entries_ GUARDED_BY(mutex_);
};

// The registry of this process.
WindowRegistry& ProcessWindowRegistry();

}  // namespace corvane

#endif  // SIGNIN_WINDOW_REGISTRY_H_
