// The sign-in library as its classes see it: the module object, the tab
// threads, the process-wide state (made from the first host that sites an
// add-on object) and window registry, the type library, the registry
// scripts and the object map that the exports serve.
//
// One VeyLumenoLibrary per loaded library (the exports' static); tests
// make their own. Any thread.
#ifndef ADDONS_VEY_LUMENO_VEY_LUMENO_LIBRARY_H_
#define ADDONS_VEY_LUMENO_VEY_LUMENO_LIBRARY_H_

#include <memory>

#include "addons/common/tab_threads.h"
#include "addons/vey_lumeno/vey_lumeno_process.h"
#include "core/module/addon_module.h"
#include "core/module/server_module.h"
#include "core/module/type_library.h"
#include "signin/vey_lumeno_interfaces.h"
#include "signin/window_registry.h"

namespace corvane {

inline constexpr CLSID kVeyDocumentEventHandlerClsid =
    MakeGuid("7B4D1A96-2F6C-4E83-8D25-9C3A7E1B5D38");
inline constexpr Guid kVeyLumenoAppId =
    MakeGuid("2A9F5C47-8E3B-4D61-9B72-4C1E6A8D3F95");
inline constexpr char16_t kVeyLumenoProjectName[] = u"vey_lumeno";

// The registry scripts (application id, then one per class).
extern const char kVeyLumenoAppIdScript[];
extern const char kVeyLumenoBhoScript[];
extern const char kVeyLumenoExtensionScript[];
extern const char kVeyWebViewContainerScript[];
extern const char kVeyDocumentEventHandlerScript[];

// VeyLumenoLib: IVeyLumenoBho, IVeyLumenoExtension, IWebViewContainer,
// IDocumentEventHandler and the four classes.
const TypeLibrary& VeyLumenoTypeLibrary();

struct VeyLumenoLibrary {
  AddonModule& module;
  TabThreads& tabs;

  WindowRegistry& window_registry() {
    return *module.Global<WindowRegistry>(
        [] { return std::make_unique<WindowRegistry>(); });
  }
  // The process-wide state, made from host the first time.
  VeyLumenoProcess* Process(IAddonHost& host) {
    WindowRegistry& registry = window_registry();
    return module.Global<VeyLumenoProcess>([&host, &registry] {
      return std::make_unique<VeyLumenoProcess>(host, registry);
    });
  }
  // The process-wide state if an add-on object has made it; else null.
  VeyLumenoProcess* ExistingProcess() {
    return module.Global<VeyLumenoProcess>(
        [] { return std::unique_ptr<VeyLumenoProcess>(); });
  }
};

// The library's server definition: the scripts above, the object map
// (VeyLumenoBho, VeyLumenoExtension, WebViewContainer,
// DocumentEventHandler) over `library`, the type library and string 100.
ServerDefinition VeyLumenoDefinition(VeyLumenoLibrary& library);

}  // namespace corvane

#endif  // ADDONS_VEY_LUMENO_VEY_LUMENO_LIBRARY_H_
