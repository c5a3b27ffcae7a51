// AddonLibrary: one add-on library loaded into this process: the dlopen
// handle, its exports, and a shared advisory lock (flock LOCK_SH) on the
// library's file, held from before the load until after the unload, so
// that another process (the updater) can see that the file is in use.
//
// Ownership: the AddonLoader, and every tab whose add-on objects came from
// it (shared). Destroying it unloads the library (dlclose), then lets go
// of the lock; every object of the library must be released before.
// Threads: any; the exports are called on the caller's thread.
#ifndef PLATFORM_LINUX_ADDON_LOADER_ADDON_LIBRARY_H_
#define PLATFORM_LINUX_ADDON_LOADER_ADDON_LIBRARY_H_

#include <memory>
#include <string>

#include "core/module/class_object.h"
#include "core/module/dll_exports.h"

namespace corvane {

class AddonLibrary {
 public:
  // Locks and loads the library at path; null with a one-line *error when
  // the file cannot be opened or locked, dlopen fails, or it lacks
  // DllGetClassObject or DllCanUnloadNow.
  static std::unique_ptr<AddonLibrary> Load(const std::string& path,
                                            std::string* error);
  ~AddonLibrary();
  AddonLibrary(const AddonLibrary&) = delete;
  AddonLibrary& operator=(const AddonLibrary&) = delete;

  const std::string& path() const { return path_; }

  HRESULT GetClassObject(const CLSID& clsid, ComPtr<IClassFactory>* out);
  HRESULT CanUnloadNow();

 private:
  AddonLibrary(std::string path, int fd, void* handle,
               DllGetClassObjectFn get_class_object,
               DllCanUnloadNowFn can_unload_now);

  std::string path_;
  int fd_;
  void* handle_;
  DllGetClassObjectFn get_class_object_;
  DllCanUnloadNowFn can_unload_now_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_ADDON_LOADER_ADDON_LIBRARY_H_
