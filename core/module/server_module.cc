/*
 * Registers and unregisters an add-on library by running its registry scripts against a settings
 * store, hands out class objects from a cache built over the object map, and looks up string
 * resources. RegisterServer and UnregisterServer both hold the thread in the C locale while they
 * run and give every script the same APPID, MODULE and MODULEDIR replacements. Registration runs
 * the application-id script, each class script in map order, then the type library script, and
 * stops at the first failure. Unregistration runs the class scripts, the type library script, then
 * the application-id script, keeps going past failures and answers the first one. Install reads
 * the per-user choice from the command line and unregisters again when registration fails.
 */
#include "core/module/server_module.h"

#include <locale.h>

#include <clocale>

#include "core/text/text_case.h"

namespace corvane {
namespace {

// The C locale on this thread while registration runs (numbers and texts
// formatted the same whatever the user's locale), the previous one after.
class ScopedCLocale {
 public:
  // The locale is switched only when newlocale succeeds; otherwise the thread keeps its own locale
  // and the destructor does nothing.
  ScopedCLocale() {
    c_locale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c_locale_) previous_ = uselocale(c_locale_);
  }
  ~ScopedCLocale() {
    if (!c_locale_) return;
    // The thread's previous locale is restored before the C locale is freed, so the locale being
    // freed is no longer the current one.
    uselocale(previous_);
    freelocale(c_locale_);
  }
  // Copies are deleted because each copy would restore and free the same locale again.
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t c_locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

// Only '/' counts as a separator: "/opt/demo/demo.so" gives "/opt/demo", "/x.so" gives "/" (slash
// at 0), and "demo.so" gives ".".
std::u16string FolderOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string_view::npos) return u".";
  if (slash == 0) return u"/";
  return std::u16string(path.substr(0, slash));
}

}  // namespace

// The whole command line must equal "user" apart from letter case, so "USER" matches but "users"
// and " user" do not.
bool IsPerUserCommandLine(std::u16string_view command_line) {
  return EqualsIgnoreCase(command_line, u"user");
}

ServerModule::ServerModule(AddonModule& module, ServerDefinition definition)
    : module_(module),
      definition_(std::move(definition)),
      class_objects_(module_, definition_.classes) {}

HRESULT ServerModule::GetClassObject(const CLSID& clsid, const IID& iid,
                                     void** out) {
  return class_objects_.GetClassObject(clsid, iid, out);
}

ScriptReplacements ServerModule::Replacements(
    std::u16string_view module_path) const {
  ScriptReplacements replacements;
  // For the path "/opt/demo/demo.so" the replacements are the braced app id, MODULE
  // "/opt/demo/demo.so" and MODULEDIR "/opt/demo".
  replacements[u"APPID"] = definition_.app_id.ToBracedText();
  replacements[u"MODULE"] = std::u16string(module_path);
  replacements[u"MODULEDIR"] = FolderOf(module_path);
  return replacements;
}

HRESULT ServerModule::RegisterServer(SettingsStore& store,
                                     std::u16string_view module_path,
                                     bool per_user_classes) {
  ScopedCLocale locale;
  const ScriptReplacements replacements = Replacements(module_path);
  // On failure the function returns at once, and keys that earlier scripts wrote stay in the
  // store.
  if (HRESULT hr =
          RunRegistryScriptText(definition_.app_id_script, replacements, store,
                                true, per_user_classes);
      Failed(hr)) {
    return hr;
  }
  for (const ClassEntry& entry : definition_.classes) {
    if (HRESULT hr = RunRegistryScriptText(entry.script, replacements, store,
                                           true, per_user_classes);
        Failed(hr)) {
      return hr;
    }
    // No component categories are declared.
  }
  // The type library script runs last, and its result becomes the result of the whole
  // registration.
  return RunRegistryScriptText(definition_.type_library.RegistrationScript(),
                               replacements, store, true, per_user_classes);
}

HRESULT ServerModule::UnregisterServer(SettingsStore& store,
                                       std::u16string_view module_path,
                                       bool per_user_classes) {
  ScopedCLocale locale;
  const ScriptReplacements replacements = Replacements(module_path);
  HRESULT first = S_OK;
  // Only the first failure is kept; later failures never overwrite it, and every script still
  // runs.
  auto note = [&first](HRESULT hr) {
    if (Failed(hr) && Succeeded(first)) first = hr;
  };
  for (const ClassEntry& entry : definition_.classes) {
    note(RunRegistryScriptText(entry.script, replacements, store, false,
                               per_user_classes));
  }
  note(RunRegistryScriptText(definition_.type_library.RegistrationScript(),
                             replacements, store, false, per_user_classes));
  note(RunRegistryScriptText(definition_.app_id_script, replacements, store,
                             false, per_user_classes));
  return first;
}

HRESULT ServerModule::Install(SettingsStore& store,
                              std::u16string_view module_path, bool install,
                              std::u16string_view command_line) {
  const bool per_user = IsPerUserCommandLine(command_line);
  if (!install) return UnregisterServer(store, module_path, per_user);
  HRESULT hr = RegisterServer(store, module_path, per_user);
  // The result of UnregisterServer is dropped so the caller sees the registration failure.
  if (Failed(hr)) UnregisterServer(store, module_path, per_user);
  return hr;
}

std::u16string ServerModule::LoadString(uint32_t id) const {
  auto it = definition_.strings.find(id);
  // A missing id gives an empty string, not an error.
  if (it == definition_.strings.end()) return u"";
  return std::u16string(it->second);
}

}  // namespace corvane
