#include "platform/linux/addon_loader/addon_registry.h"

#include <optional>
#include <utility>

#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Whether Flags of the class's extension settings mark it disabled; the
// user's settings win over the machine's.
bool IsDisabled(SettingsStore& store, const std::u16string& clsid_text) {
  for (RegRoot root : {RegRoot::kCurrentUser, RegRoot::kLocalMachine}) {
    RegKey key;
    if (store.OpenKey(
            root, std::u16string(kExtensionSettingsKey) + u"\\" + clsid_text,
            KEY_READ, &key) != ERROR_SUCCESS) {
      continue;
    }
    uint32_t flags = 0;
    if (ReadDwordValue(key, u"Flags", &flags) == ERROR_SUCCESS) {
      return (flags & kExtensionDisabledFlag) != 0;
    }
  }
  return false;
}

// The InprocServer32 path of the class; empty when there is none.
std::u16string ServerPath(SettingsStore& store,
                          const std::u16string& clsid_text) {
  for (RegRoot root : {RegRoot::kClassesRootUser, RegRoot::kClassesRoot}) {
    RegKey key;
    if (store.OpenKey(root, u"CLSID\\" + clsid_text + u"\\InprocServer32",
                      KEY_READ, &key) != ERROR_SUCCESS) {
      continue;
    }
    std::u16string path;
    if (ReadStringValue(key, u"", 4096, &path, nullptr) == ERROR_SUCCESS &&
        !path.empty()) {
      return path;
    }
  }
  return u"";
}

// An enabled class named by `text` with its library's UTF-8 path: a
// class id that does not parse and a class without a server are noted in
// *problems; a disabled class is left out quietly.
std::optional<std::pair<CLSID, std::string>> EnabledClass(
    SettingsStore& store, const std::u16string& text,
    std::vector<std::string>* problems) {
  const std::optional<Guid> clsid = Guid::Parse(ToUtf8(text));
  if (!clsid) {
    problems->push_back("not a class id: " + ToUtf8(text));
    return std::nullopt;
  }
  const std::u16string clsid_text = clsid->ToBracedText();
  if (IsDisabled(store, clsid_text)) return std::nullopt;
  const std::u16string path = ServerPath(store, clsid_text);
  if (path.empty()) {
    problems->push_back("no InprocServer32 path for " + ToUtf8(clsid_text));
    return std::nullopt;
  }
  return std::make_pair(*clsid, ToUtf8(path));
}

// The names of the machine hive key's subkeys; none when it is missing.
std::vector<std::u16string> SubKeyNames(SettingsStore& store,
                                        std::u16string_view path) {
  std::vector<std::u16string> names;
  RegKey key;
  if (store.OpenKey(RegRoot::kLocalMachine, std::u16string(path), KEY_READ,
                    &key) == ERROR_SUCCESS) {
    key.EnumSubKeys(&names);
  }
  return names;
}

}  // namespace

AddonScan FindRegisteredAddons(SettingsStore& store) {
  AddonScan scan;
  for (const std::u16string& name :
       SubKeyNames(store, kBrowserHelperObjectsKey)) {
    if (auto found = EnabledClass(store, name, &scan.problems)) {
      scan.addons.push_back({found->first, std::move(found->second)});
    }
  }
  return scan;
}

ButtonScan FindToolbarButtons(SettingsStore& store) {
  ButtonScan scan;
  for (const std::u16string& name : SubKeyNames(store, kToolbarExtensionsKey)) {
    RegKey entry;
    std::u16string clsid_value;
    if (store.OpenKey(RegRoot::kLocalMachine,
                      std::u16string(kToolbarExtensionsKey) + u"\\" + name,
                      KEY_READ, &entry) != ERROR_SUCCESS ||
        ReadStringValue(entry, u"ClsidExtension", 256, &clsid_value, nullptr) !=
            ERROR_SUCCESS) {
      scan.problems.push_back("no ClsidExtension for " + ToUtf8(name));
      continue;
    }
    auto found = EnabledClass(store, clsid_value, &scan.problems);
    if (!found) continue;
    std::u16string text;
    if (ReadStringValue(entry, u"ButtonText", 1024, &text, nullptr) !=
        ERROR_SUCCESS) {
      text.clear();
    }
    scan.buttons.push_back(
        {found->first, std::move(text), std::move(found->second)});
  }
  return scan;
}

}  // namespace corvane
