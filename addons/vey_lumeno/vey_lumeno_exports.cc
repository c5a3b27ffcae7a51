// The exports of vey_lumeno.so: the five in-process server entry points and
// the version texts. The library's module, tab threads, process-wide state
// and class objects live in one static that ends when the library is
// unloaded.
#include "addons/common/addon_exports.h"
#include "addons/vey_lumeno/vey_lumeno_library.h"
#include "core/module/dll_exports.h"

namespace corvane {
namespace {

struct VeyLumenoInstance {
  AddonModule module;
  TabThreads tabs;
  VeyLumenoLibrary library{module, tabs};
  ServerModule server{module, VeyLumenoDefinition(library)};

  ~VeyLumenoInstance() {
    server.Term();
    module.Term();
  }
};

VeyLumenoInstance& Instance() {
  static VeyLumenoInstance instance;
  return instance;
}

}  // namespace
}  // namespace corvane

#define CORVANE_EXPORT extern "C" __attribute__((visibility("default")))

using corvane::GuardExport;
using corvane::HRESULT;
using corvane::Instance;
using corvane::VeyLumenoInstance;

CORVANE_EXPORT const char corvane_file_version[] = "1.3.8.0";
CORVANE_EXPORT const char corvane_product_version[] = "1.3.8.0";

CORVANE_EXPORT HRESULT DllCanUnloadNow() {
  return GuardExport([] {
    corvane::VeyLumenoInstance& instance = Instance();
    const HRESULT hr = instance.server.CanUnloadNow();
    if (hr == corvane::S_OK) {
      // Nothing can start a report any more: let the last ones end here,
      // outside the host's unloading.
      if (corvane::VeyLumenoProcess* process =
              instance.library.ExistingProcess()) {
        process->JoinWorkers();
      }
    }
    return hr;
  });
}

CORVANE_EXPORT HRESULT DllGetClassObject(const corvane::CLSID* clsid,
                                         const corvane::IID* iid, void** out) {
  return GuardExport([&] {
    if (!out) return corvane::E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return corvane::E_INVALIDARG;
    return Instance().server.GetClassObject(*clsid, *iid, out);
  });
}

CORVANE_EXPORT HRESULT DllRegisterServer() {
  return GuardExport([] {
    return corvane::ExportRegister(
        Instance().server, reinterpret_cast<const void*>(&DllRegisterServer),
        false);
  });
}

CORVANE_EXPORT HRESULT DllUnregisterServer() {
  return GuardExport([] {
    return corvane::ExportUnregister(
        Instance().server, reinterpret_cast<const void*>(&DllRegisterServer),
        false);
  });
}

CORVANE_EXPORT HRESULT DllInstall(int install, const char16_t* command_line) {
  return GuardExport([&] {
    return corvane::ExportInstall(
        Instance().server, reinterpret_cast<const void*>(&DllRegisterServer),
        install != 0, command_line);
  });
}
