// The sign-in library's type library and object map.
#include <algorithm>
#include <vector>

#include "addons/vey_lumeno/vey_lumeno_addon.h"
#include "addons/vey_lumeno/vey_lumeno_library.h"
#include "signin/signin_document_handler.h"
#include "signin/vey_lumeno_extension.h"
#include "signin/vey_script.h"
#include "signin/web_view_container.h"

namespace corvane {
namespace {

// Builds the IVeyLumenoBho method list: copies the members, sorts them by ascending number and
// keeps only the names. A name's position therefore follows its number, not its order in
// VeyMembers(); for example, members numbered 3, 1, 2 named C, A, B give A, B, C. std::sort is not
// stable, so members with equal numbers come out in no set order.
std::vector<std::u16string_view> VeyMethodNames() {
  std::vector<VeyMember> members(VeyMembers().begin(), VeyMembers().end());
  std::sort(members.begin(), members.end(),
            [](const VeyMember& a, const VeyMember& b) {
              return a.number < b.number;
            });
  std::vector<std::u16string_view> names;
  for (const VeyMember& m : members) names.push_back(m.name);
  return names;
}

// Turns an object's identity pointer into a ComPtr<IUnknown>, so each factory can store its result
// in the same out type whatever the class.
ComPtr<IUnknown> Identity(IUnknown* object) { return ComPtr<IUnknown>(object); }

}  // namespace

// The function-local static is built once, on the first call, and C++ makes that initialization
// thread-safe; every later call returns the same object, so VeyMethodNames runs only once. The
// method names of IVeyLumenoBho come sorted from the members, those of IWebViewContainer are
// listed by hand, and the other two interfaces list none. Each coclass names its interface by the
// same text as that interface's entry.
const TypeLibrary& VeyLumenoTypeLibrary() {
  static const TypeLibrary library{
      .name = u"VeyLumenoLib",
      .libid = kVeyLumenoLibId,
      .help_string = u"vey_lumeno 1.0 형식 라이브러리",
      .interfaces =
          {{u"IVeyLumenoBho", IVeyLumenoBho::kIid, VeyMethodNames()},
           {u"IVeyLumenoExtension", IVeyLumenoExtension::kIid, {}},
           {u"IWebViewContainer",
            IWebViewContainer::kIid,
            {u"GetClientId", u"GetClientVersion", u"GetSiteCode", u"GetCtgCode",
             u"GetSubCode", u"GetPaymentInfo", u"PutAuthInfo", u"InitCrypto",
             u"EncryptText", u"DecryptText", u"PopupNewWindow", u"ResizeWindow",
             u"NotifyDone", u"ShowWebViewer", u"DisableAutoClosing",
             u"RestoreWebViewer", u"ShowWebViewer_V2", u"GetPopupOpenType"}},
           {u"IDocumentEventHandler", vey::IDocumentEventHandler::kIid, {}}},
      .coclasses = {
          {u"VeyLumenoBho", kVeyLumenoBhoClsid, u"IVeyLumenoBho"},
          {u"VeyLumenoExtension", kVeyLumenoExtensionClsid,
           u"IVeyLumenoExtension"},
          {u"WebViewContainer", kWebViewContainerClsid, u"IWebViewContainer"},
          {u"DocumentEventHandler", kVeyDocumentEventHandlerClsid,
           u"IDocumentEventHandler"}}};
  return library;
}

// Each class entry pairs a class id, name and registry script with a factory lambda. The lambdas
// capture library by reference, so library must outlive every call to them.
ServerDefinition VeyLumenoDefinition(VeyLumenoLibrary& library) {
  ServerDefinition d;
  d.project_name = kVeyLumenoProjectName;
  d.app_id = kVeyLumenoAppId;
  d.app_id_script = kVeyLumenoAppIdScript;
  // The classes other than the add-on object work for the tab of the
  // creating thread: none is made before an add-on object of this thread
  // has been sited.
  d.classes = {
      {kVeyLumenoBhoClsid, u"VeyLumenoBho", kVeyLumenoBhoScript,
       [&library](ComPtr<IUnknown>* out) {
         *out = Identity(MakeComObject<CVeyLumenoAddon>(library)->GetUnknown());
         // The add-on object's factory needs neither a current tab nor the process-wide state, so
         // it is the only one here that cannot return E_UNEXPECTED.
         return S_OK;
       }},
      {kVeyLumenoExtensionClsid, u"VeyLumenoExtension",
       kVeyLumenoExtensionScript,
       [&library](ComPtr<IUnknown>* out) {
         IAddonHost* host = library.tabs.Current();
         // The extension needs only the window registry, which is made on demand, and the current
         // host's message boxes. Without a current tab on this thread, creation fails with
         // E_UNEXPECTED.
         if (!host) return E_UNEXPECTED;
         *out = Identity(
             MakeComObject<CVeyLumenoExtension>(library.window_registry(),
                                                host->desktop().message_boxes())
                 ->GetUnknown());
         return S_OK;
       }},
      {kWebViewContainerClsid, u"WebViewContainer", kVeyWebViewContainerScript,
       [&library](ComPtr<IUnknown>* out) {
         VeyLumenoProcess* process = library.ExistingProcess();
         IAddonHost* host = library.tabs.Current();
         // ExistingProcess never creates the state. Until an add-on object has made it, this class
         // cannot be created, even when a tab is current.
         if (!process || !host) return E_UNEXPECTED;
         *out = Identity(MakeComObject<CWebViewContainer>(
                             process->WebViewEnvironmentFor(*host))
                             ->GetUnknown());
         return S_OK;
       }},
      {kVeyDocumentEventHandlerClsid, u"DocumentEventHandler",
       kVeyDocumentEventHandlerScript,
       [&library](ComPtr<IUnknown>* out) {
         VeyLumenoProcess* process = library.ExistingProcess();
         // The current host is required here even though only the process-wide site table is
         // passed on.
         if (!process || !library.tabs.Current()) return E_UNEXPECTED;
         *out = Identity(
             MakeComObject<vey::CDocumentEventHandler>(process->sites())
                 ->GetUnknown());
         return S_OK;
       }},
  };
  // Every definition gets the same static type library.
  d.type_library = VeyLumenoTypeLibrary();
  // Binds the project-name string id to the project name.
  d.strings = {{kProjectNameStringId, kVeyLumenoProjectName}};
  return d;
}

}  // namespace corvane
