/*
 * Runs the registration exports of a library against the hives named by the settings file.
 * WithHives is the shared sequence: it resolves the library's own file from an address inside it,
 * converts that path to UTF-16, opens the user and machine hives as a SQLite store, and only then
 * calls into the ServerModule. Any failure before that call gives E_FAIL. The store lives only for
 * the length of one export call.
 */
#include "addons/common/addon_exports.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "core/text/text_convert.h"
#include "platform/config/settings_file.h"
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

namespace corvane {
namespace {

// The store of the settings file's hives; null when the file is malformed.
std::unique_ptr<SqliteSettingsStore> OpenHives() {
  Settings settings;
  std::string error;
  std::vector<std::string> warnings;
  // The error text and warnings are dropped here, so a malformed settings file reaches the caller
  // only as E_FAIL from WithHives.
  if (!LoadSettings(&settings, &error, &warnings)) return nullptr;
  return std::make_unique<SqliteSettingsStore>(settings.user_hive,
                                               settings.machine_hive);
}

template <class Run>
HRESULT WithHives(const void* anchor, Run&& run) {
  // The path is resolved before the hives are opened, so a library whose file cannot be found
  // never opens the settings databases.
  const std::string path = LibraryPathOf(anchor);
  if (path.empty()) return E_FAIL;
  std::u16string wide_path;
  // A path that is not valid UTF-8 cannot be registered, so it fails rather than being stored
  // mangled.
  if (!DecodeUtf8(path, &wide_path)) return E_FAIL;
  std::unique_ptr<SqliteSettingsStore> store = OpenHives();
  if (!store) return E_FAIL;
  return run(*store, wide_path);
}

}  // namespace

std::string LibraryPathOf(const void* anchor) {
  Dl_info info{};
  // dladdr maps the address to the file of the loaded object that contains it. A missing file name
  // is treated the same as a failed lookup.
  if (!dladdr(anchor, &info) || !info.dli_fname) return "";
  char resolved[PATH_MAX];
  // realpath gives an absolute path with links resolved, so the registered MODULE path does not
  // depend on the current directory.
  if (!realpath(info.dli_fname, resolved)) return "";
  return resolved;
}

HRESULT ExportRegister(ServerModule& server, const void* anchor,
                       bool per_user_classes) {
  return WithHives(
      anchor, [&](SettingsStore& store, const std::u16string& path) {
        return server.RegisterServer(store, path, per_user_classes);
      });
}

HRESULT ExportUnregister(ServerModule& server, const void* anchor,
                         bool per_user_classes) {
  return WithHives(
      anchor, [&](SettingsStore& store, const std::u16string& path) {
        return server.UnregisterServer(store, path, per_user_classes);
      });
}

HRESULT ExportInstall(ServerModule& server, const void* anchor, bool install,
                      const char16_t* command_line) {
  // A null command line becomes an empty view, so Install always gets a valid string.
  const std::u16string_view line =
      command_line ? std::u16string_view(command_line) : std::u16string_view();
  return WithHives(anchor,
                   [&](SettingsStore& store, const std::u16string& path) {
                     return server.Install(store, path, install, line);
                   });
}

}  // namespace corvane
