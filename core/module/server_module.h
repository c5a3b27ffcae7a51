// ServerModule: what an add-on library's exports do, over its definition
// (project name, application id and script, object map, type library,
// string table):
//   GetClassObject   the cached class object of a class in the object map;
//   CanUnloadNow     S_OK when the module holds no lock and no object of
//                    the library is alive;
//   RegisterServer   under the C locale: the application-id script, each
//                    class's script in map order, the type library;
//                    stops at the first failure;
//   UnregisterServer the classes' scripts, the type library, then the
//                    application-id script, each removed;
//   Install          "user" (any letter case) as the command line puts the
//                    classes-root keys into the user's classes; install
//                    registers and, when that fails, unregisters again and
//                    answers the failure; uninstall unregisters.
// The scripts get the replacements APPID (the braced application id),
// MODULE (the library's full path) and MODULEDIR (its folder).
//
// Owned by the library (a static beside its AddonModule). Any thread.
#ifndef CORE_MODULE_SERVER_MODULE_H_
#define CORE_MODULE_SERVER_MODULE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/module/addon_module.h"
#include "core/module/class_object.h"
#include "core/module/registry_script.h"
#include "core/module/type_library.h"
#include "platform/api/settings_store.h"

namespace corvane {

// The version of both files and products.
inline constexpr char kModuleVersionText[] = "1.3.8.0";
inline constexpr uint16_t kModuleVersion[4] = {1, 3, 8, 0};
// The string resource that holds the project name.
inline constexpr uint32_t kProjectNameStringId = 100;

struct ServerDefinition {
  std::u16string_view project_name;
  Guid app_id;
  // The application-id script.
  std::string_view app_id_script;
  // The object map, in registration order.
  std::vector<ClassEntry> classes;
  TypeLibrary type_library;
  // String resources by id (100: the project name).
  std::map<uint32_t, std::u16string_view> strings;
};

class ServerModule {
 public:
  // module outlives this object.
  ServerModule(AddonModule& module, ServerDefinition definition);
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out);
  HRESULT CanUnloadNow() const { return module_.CanUnloadNow(); }

  HRESULT RegisterServer(SettingsStore& store, std::u16string_view module_path,
                         bool per_user_classes);
  HRESULT UnregisterServer(SettingsStore& store,
                           std::u16string_view module_path,
                           bool per_user_classes);
  HRESULT Install(SettingsStore& store, std::u16string_view module_path,
                  bool install, std::u16string_view command_line);

  // The string resource id; empty when there is none.
  std::u16string LoadString(uint32_t id) const;

  // Drops the cached class objects (the module ends).
  void Term() { class_objects_.Clear(); }

  const ServerDefinition& definition() const { return definition_; }
  AddonModule& module() { return module_; }

 private:
  ScriptReplacements Replacements(std::u16string_view module_path) const;

  AddonModule& module_;
  ServerDefinition definition_;
  ClassObjectCache class_objects_;
};

// Whether a DllInstall command line asks for a per-user registration.
bool IsPerUserCommandLine(std::u16string_view command_line);

}  // namespace corvane

#endif  // CORE_MODULE_SERVER_MODULE_H_
