// The form-fill library as its classes see it: the module object, the tab
// threads, the process-wide state (made from the first host that sites an
// add-on object), the type library, the registry scripts and the object
// map that the exports serve.
//
// One KyxParloLibrary per loaded library (the exports' static); tests make
// their own. Any thread.
#ifndef ADDONS_KYX_PARLO_KYX_PARLO_LIBRARY_H_
#define ADDONS_KYX_PARLO_KYX_PARLO_LIBRARY_H_

#include <string_view>

#include "addons/common/tab_threads.h"
#include "addons/kyx_parlo/kyx_parlo_process.h"
#include "core/module/addon_module.h"
#include "core/module/server_module.h"
#include "core/module/type_library.h"

namespace corvane {

inline constexpr CLSID kKyxParloBhoClsid =
    MakeGuid("5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10");
inline constexpr CLSID kKyxDocumentEventHandlerClsid =
    MakeGuid("6B9D2E13-7A4C-4E58-B1F2-3C8A5D9E7B21");
inline constexpr Guid kKyxParloLibId =
    MakeGuid("E4A6C913-2B7D-4F85-9E31-5D8C2A7B6F03");
inline constexpr Guid kKyxParloAppId =
    MakeGuid("3F5B8D29-6E1C-4A47-8B92-4D7E1A3C5F86");
inline constexpr char16_t kKyxParloProjectName[] = u"kyx_parlo";

// The registry scripts (application id, then one per class).
extern const char kKyxParloAppIdScript[];
extern const char kKyxParloBhoScript[];
extern const char kKyxDocumentEventHandlerScript[];
// The context-menu script resource: run as a context-menu action, it hides
// the start button of the window the menu was opened on and starts the
// client for that window's document; errors are swallowed.
extern const char kKyxContextMenuHtml[];

// kyx_parloLib: IKyxParloBho and IDocumentEventHandler, the two classes.
const TypeLibrary& KyxParloTypeLibrary();

struct KyxParloLibrary {
  AddonModule& module;
  TabThreads& tabs;

  // The process-wide state, made from host the first time.
  KyxParloProcess* Process(IAddonHost& host) {
    return module.Global<KyxParloProcess>(
        [&host] { return std::make_unique<KyxParloProcess>(host); });
  }
  // The process-wide state if an add-on object has made it; else null.
  KyxParloProcess* ExistingProcess() {
    return module.Global<KyxParloProcess>(
        [] { return std::unique_ptr<KyxParloProcess>(); });
  }
};

// The library's server definition: the scripts above, the object map
// (KyxParloBho, DocumentEventHandler) over `library`, the type library and
// string 100.
ServerDefinition KyxParloDefinition(KyxParloLibrary& library);

}  // namespace corvane

#endif  // ADDONS_KYX_PARLO_KYX_PARLO_LIBRARY_H_
