// The exports of an add-on library, as a host or a registration tool finds
// them with dlsym: their names and C signatures. Every export answers an
// HRESULT and lets no exception out.
//
//   DllCanUnloadNow()                  S_OK when the library may be unloaded
//   DllGetClassObject(clsid, iid, out) the class object of a class
//   DllInstall(install, command_line)  register (non-zero) or unregister;
//                                      "user" = per-user classes
//   DllRegisterServer()                register per machine
//   DllUnregisterServer()              unregister per machine
//
// Besides, each library exports its version texts (kFileVersionSymbol,
// kProductVersionSymbol: "1.3.8.0" as a zero-terminated char array).
#ifndef CORE_MODULE_DLL_EXPORTS_H_
#define CORE_MODULE_DLL_EXPORTS_H_

#include "base/com/guid.h"
#include "base/com/hresult.h"

namespace corvane {

extern "C" {
using DllCanUnloadNowFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid,
                                        void** out);
using DllInstallFn = HRESULT (*)(int install, const char16_t* command_line);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
}

inline constexpr char kDllCanUnloadNow[] = "DllCanUnloadNow";
inline constexpr char kDllGetClassObject[] = "DllGetClassObject";
inline constexpr char kDllInstall[] = "DllInstall";
inline constexpr char kDllRegisterServer[] = "DllRegisterServer";
inline constexpr char kDllUnregisterServer[] = "DllUnregisterServer";
inline constexpr char kFileVersionSymbol[] = "corvane_file_version";
inline constexpr char kProductVersionSymbol[] = "corvane_product_version";

}  // namespace corvane

#endif  // CORE_MODULE_DLL_EXPORTS_H_
