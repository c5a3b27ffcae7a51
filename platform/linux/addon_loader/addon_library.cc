/*
 * Loads an add-on shared library under a shared flock on its file and resolves its two exports.
 * Load opens, locks, dlopens and looks up the exports in that order. On each failure it undoes the
 * steps before it and fills *error. The object owns the descriptor and the handle, and the
 * destructor releases them in reverse order.
 */
#include "platform/linux/addon_loader/addon_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

std::unique_ptr<AddonLibrary> AddonLibrary::Load(const std::string& path,
                                                 std::string* error) {
  // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs this process later
  // execs.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  int locked;
  // flock waits while another process holds an exclusive lock, and the wait is retried when a
  // signal interrupts it.
  do {
    locked = flock(fd, LOCK_SH);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    *error = "cannot lock " + path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  // RTLD_NOW resolves every symbol at load, so unresolved ones fail here rather than at the first
  // call; RTLD_LOCAL keeps the library's symbols from other libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror can return null, hence the fallback text.
    const char* why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    close(fd);
    return nullptr;
  }
  auto get_class_object =
      reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, kDllGetClassObject));
  auto can_unload_now =
      reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, kDllCanUnloadNow));
  // Both exports are required, and the library is unloaded before the lock is dropped.
  if (!get_class_object || !can_unload_now) {
    *error = path + " is not an in-process server (exports missing)";
    dlclose(handle);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<AddonLibrary>(
      new AddonLibrary(path, fd, handle, get_class_object, can_unload_now));
}

AddonLibrary::AddonLibrary(std::string path, int fd, void* handle,
                           DllGetClassObjectFn get_class_object,
                           DllCanUnloadNowFn can_unload_now)
    : path_(std::move(path)),
      fd_(fd),
      handle_(handle),
      get_class_object_(get_class_object),
      can_unload_now_(can_unload_now) {}

AddonLibrary::~AddonLibrary() {
  dlclose(handle_);
  // Closed only after dlclose, so the lock outlasts the library's unload.
  close(fd_);  // lets go of the shared lock
}

HRESULT AddonLibrary::GetClassObject(const CLSID& clsid,
                                     ComPtr<IClassFactory>* out) {
  // Asks for IClassFactory; ReleaseAndGetAddressOf first releases any factory already in *out.
  return get_class_object_(&clsid, &IClassFactory::kIid,
                           out->ReleaseAndGetAddressOf());
}

HRESULT AddonLibrary::CanUnloadNow() { return can_unload_now_(); }

}  // namespace corvane
