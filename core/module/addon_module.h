// AddonModule: the module object of one add-on library (one per loaded
// library, a static of the library). It keeps
//   - the lock count, changed atomically by LockServer and by the host's
//     own locks; together with the library's live objects it decides
//     whether the library may be unloaded (CanUnloadNow);
//   - the module's lock, under which class objects and the process-wide
//     tables are made;
//   - the lazily made process-wide tables (Global<T>), made at first need
//     and destroyed when the module ends;
//   - the termination callbacks, run once when the module ends (Term),
//     last added first.
//
// Threads: every member may be called from any thread.
#ifndef CORE_MODULE_ADDON_MODULE_H_
#define CORE_MODULE_ADDON_MODULE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "base/com/com_object.h"
#include "base/com/hresult.h"
#include "base/mutex.h"

namespace corvane {

class AddonModule {
 public:
  // `live_objects` counts the library's objects still alive (the
  // binary's ComClass count by default).
  explicit AddonModule(std::function<int64_t()> live_objects = &LiveObjectCount)
      : live_objects_(std::move(live_objects)) {}
  ~AddonModule() { Term(); }
  AddonModule(const AddonModule&) = delete;
  AddonModule& operator=(const AddonModule&) = delete;

  // Atomic increment / decrement; the new count.
  int32_t Lock() { return locks_.fetch_add(1, std::memory_order_acq_rel) + 1; }
  int32_t Unlock() {
    return locks_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  }
  int32_t lock_count() const { return locks_.load(std::memory_order_acquire); }

  // S_OK when no lock is held and none of the library's objects is alive;
  // S_FALSE otherwise.
  HRESULT CanUnloadNow() const {
    if (lock_count() != 0) return S_FALSE;
    return live_objects_() == 0 ? S_OK : S_FALSE;
  }

  // The module's lock (class objects, process-wide tables).
  Mutex& mutex() RETURN_CAPABILITY(mutex_) { return mutex_; }

  // Runs `callback` when the module ends. Ignored once the module ended.
  void AddTermCallback(std::function<void()> callback) {
    MutexLock lock(mutex_);
    if (!ended_) callbacks_.push_back(std::move(callback));
  }

  // Ends the module once: the termination callbacks, last added first,
  // then the process-wide tables, last made first. Outside the lock, so a
  // callback may use the module.
  void Term() {
    std::vector<std::function<void()>> callbacks;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> tables;
    {
      MutexLock lock(mutex_);
      if (ended_) return;
      ended_ = true;
      callbacks.swap(callbacks_);
      tables.swap(tables_);
    }
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) (*it)();
    while (!tables.empty()) tables.pop_back();
  }

  // The process-wide T, made by make() (returning std::unique_ptr<T>)
  // under the module's lock the first time; later calls return the same
  // object until Term. make must not call back into the module's lock.
  // Null when make gives nothing (tried again next time).
  template <class T, class Make>
  T* Global(Make&& make) {
    MutexLock lock(mutex_);
    for (auto& [type, table] : tables_) {
      if (type == std::type_index(typeid(T)))
        return static_cast<T*>(table.get());
    }
    std::unique_ptr<T> made = make();
    if (!made) return nullptr;
    T* raw = made.get();
    tables_.emplace_back(std::type_index(typeid(T)),
                         std::shared_ptr<void>(std::move(made)));
    return raw;
  }

 private:
  std::function<int64_t()> live_objects_;
  std::atomic<int32_t> locks_{0};
  Mutex mutex_;
  bool ended_ GUARDED_BY(mutex_) = false;
  std::vector<std::function<void()>> callbacks_ GUARDED_BY(mutex_);
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> tables_
      GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // CORE_MODULE_ADDON_MODULE_H_
