// The library side of the five exports, shared by both add-on libraries:
// each export of a library calls these with its ServerModule, inside a
// guard that turns any exception into an HRESULT (E_OUTOFMEMORY for an
// allocation failure, E_UNEXPECTED otherwise).
//
// Registration opens the hives itself: the settings file (CORVANE_SETTINGS
// or the XDG default) names the user and machine hive files, which are
// opened as SQLite hives for the length of the call. The library's full
// path (MODULE) is the resolved path of the file that holds `anchor`, an
// address inside the library.
//
// Any thread; registration is not meant to run while the host uses the
// library.
#ifndef ADDONS_COMMON_ADDON_EXPORTS_H_
#define ADDONS_COMMON_ADDON_EXPORTS_H_

#include <exception>
#include <new>
#include <string>

#include "core/module/server_module.h"

namespace corvane {

// Runs body(); its HRESULT, or the failure of an exception.
template <class Body>
HRESULT GuardExport(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The full path of the shared library that holds `anchor`; empty when it
// cannot be found.
std::string LibraryPathOf(const void* anchor);

// DllRegisterServer / DllUnregisterServer / DllInstall against the hives
// of the settings file. E_FAIL when the settings file is malformed or the
// library's path cannot be found.
HRESULT ExportRegister(ServerModule& server, const void* anchor,
                       bool per_user_classes);
HRESULT ExportUnregister(ServerModule& server, const void* anchor,
                         bool per_user_classes);
HRESULT ExportInstall(ServerModule& server, const void* anchor, bool install,
                      const char16_t* command_line);

}  // namespace corvane

#endif  // ADDONS_COMMON_ADDON_EXPORTS_H_
