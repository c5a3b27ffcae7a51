// The form-fill library's type library and object map.
#include <algorithm>
#include <vector>

#include "addons/kyx_parlo/kyx_parlo_addon.h"
#include "addons/kyx_parlo/kyx_parlo_library.h"
#include "formfill/document_event_handler.h"
#include "formfill/kyx_script.h"

namespace corvane {
namespace {

// Member names in ascending member number, so the interface's method list follows the numbering
// that TypeLibraryDispId maps to DISPIDs; the sort works on a copy, and the member table keeps its
// own order.
std::vector<std::u16string_view> KyxMethodNames() {
  std::vector<KyxMember> members(KyxMembers().begin(), KyxMembers().end());
  std::sort(members.begin(), members.end(),
            [](const KyxMember& a, const KyxMember& b) {
              return a.number < b.number;
            });
  std::vector<std::u16string_view> names;
  for (const KyxMember& m : members) names.push_back(m.name);
  return names;
}

}  // namespace

const TypeLibrary& KyxParloTypeLibrary() {
  // Built once on first call, as a function-local static, and shared by the server definition and
  // the tests.
  static const TypeLibrary library{
      .name = u"kyx_parloLib",
      .libid = kKyxParloLibId,
      .help_string = u"kyx_parlo 1.0 형식 라이브러리",
      .interfaces = {{u"IKyxParloBho", IKyxParloBho::kIid, KyxMethodNames()},
                     {u"IDocumentEventHandler",
                      IDocumentEventHandler::kIid,
                      {}}},
      .coclasses = {{u"KyxParloBho", kKyxParloBhoClsid, u"IKyxParloBho"},
                    {u"DocumentEventHandler", kKyxDocumentEventHandlerClsid,
                     u"IDocumentEventHandler"}}};
  return library;
}

// The object-map lambdas capture library by reference, so library must outlive the returned
// definition and every creation it serves.
ServerDefinition KyxParloDefinition(KyxParloLibrary& library) {
  ServerDefinition d;
  d.project_name = kKyxParloProjectName;
  d.app_id = kKyxParloAppId;
  d.app_id_script = kKyxParloAppIdScript;
  d.classes = {
      {kKyxParloBhoClsid, u"KyxParloBho", kKyxParloBhoScript,
       [&library](ComPtr<IUnknown>* out) {
         *out = ComPtr<IUnknown>(
             MakeComObject<CKyxParloAddon>(library)->GetUnknown());
         // The add-on object is made without a site; it gets its environment later, from SetSite.
         return S_OK;
       }},
      // A handler works for the tab of the creating thread, with the
      // process-wide service and field-list cache: none exists before an
      // add-on object of this thread has been sited.
      {kKyxDocumentEventHandlerClsid, u"DocumentEventHandler",
       kKyxDocumentEventHandlerScript,
       [&library](ComPtr<IUnknown>* out) {
         KyxParloProcess* process = library.ExistingProcess();
         IAddonHost* host = library.tabs.Current();
         // Both are needed: the process state from an earlier siting, and this thread's current
         // tab host. Once that add-on is unsited the host is gone, and E_UNEXPECTED comes back
         // even though the process state stays.
         if (!process || !host) return E_UNEXPECTED;
         *out = ComPtr<IUnknown>(
             MakeComObject<CDocumentEventHandler>(
                 process->service(), process->field_lists(), host->tab_loop())
                 ->GetUnknown());
         return S_OK;
       }},
  };
  d.type_library = KyxParloTypeLibrary();
  // The only string resource: the project name, which LoadString returns for kProjectNameStringId.
  d.strings = {{kProjectNameStringId, kKyxParloProjectName}};
  return d;
}

}  // namespace corvane
