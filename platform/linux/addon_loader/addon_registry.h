// Finding the registered add-ons in the settings store, as a browser does:
// the class ids under the machine hive's
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Browser Helper
// Objects" key, less the ones whose "Ext\Settings\{CLSID}" Flags (the
// user's first, else the machine's) mark them disabled (bit 0x1), each with
// the library path of its "CLSID\{CLSID}\InprocServer32" default value,
// the user's classes before the machine's.
//
// Toolbar buttons likewise: the entries under the machine hive's
// "SOFTWARE\Microsoft\Internet Explorer\Extensions" key, each naming the
// button's class in "ClsidExtension" and its text in "ButtonText", less
// the disabled classes, with their library paths.
//
// Pure logic over SettingsStore; any thread.
#ifndef PLATFORM_LINUX_ADDON_LOADER_ADDON_REGISTRY_H_
#define PLATFORM_LINUX_ADDON_LOADER_ADDON_REGISTRY_H_

#include <string>
#include <vector>

#include "base/com/guid.h"
#include "platform/api/settings_store.h"

namespace corvane {

inline constexpr char16_t kBrowserHelperObjectsKey[] =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper "
    u"Objects";
inline constexpr char16_t kExtensionSettingsKey[] =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings";
inline constexpr uint32_t kExtensionDisabledFlag = 0x1;

struct RegisteredAddon {
  CLSID clsid;
  // UTF-8 path of the library file.
  std::string library_path;
};

struct AddonScan {
  std::vector<RegisteredAddon> addons;  // in key order
  // One line per entry that was skipped for a fault (not for being
  // disabled): a key name that is not a class id, a class without an
  // InprocServer32 path.
  std::vector<std::string> problems;
};

AddonScan FindRegisteredAddons(SettingsStore& store);

inline constexpr char16_t kToolbarExtensionsKey[] =
    u"SOFTWARE\\Microsoft\\Internet Explorer\\Extensions";

struct RegisteredButton {
  CLSID clsid;
  std::u16string text;
  // UTF-8 path of the library file.
  std::string library_path;
};

struct ButtonScan {
  std::vector<RegisteredButton> buttons;  // in key order
  // One line per entry skipped for a fault: no or a bad ClsidExtension, a
  // class without an InprocServer32 path.
  std::vector<std::string> problems;
};

ButtonScan FindToolbarButtons(SettingsStore& store);

}  // namespace corvane

#endif  // PLATFORM_LINUX_ADDON_LOADER_ADDON_REGISTRY_H_
