// SqliteSettingsStore: the settings store on disk, one SQLite database file
// per hive (paths from the settings file's [paths] user_hive= and
// machine_hive=). Several processes may use the same files at once; see
// sqlite_hive.h for how writes stay whole.
//
// A hive file is opened (and created, with its folder) on first use, not by
// the constructor, so a missing or broken file costs nothing until the
// store is asked. Failures of the file come back from every call as error
// values: ERROR_BADDB for a corrupt file or one that is not a hive,
// ERROR_CANTOPEN / ERROR_ACCESS_DENIED when it cannot be opened or made,
// ERROR_BUSY when another process held it past the busy timeout.
//
// Owned by the program. Any thread; handles share the hive and may outlive
// the store object.
#ifndef PLATFORM_LINUX_SQLITE_STORE_SQLITE_SETTINGS_STORE_H_
#define PLATFORM_LINUX_SQLITE_STORE_SQLITE_SETTINGS_STORE_H_

#include <memory>
#include <string>

#include "platform/api/settings_store.h"

namespace corvane {

class SqliteHive;

class SqliteSettingsStore : public SettingsStore {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 10000;

  SqliteSettingsStore(std::string user_hive_path, std::string machine_hive_path,
                      int busy_timeout_ms = kDefaultBusyTimeoutMs);
  ~SqliteSettingsStore() override;

  // The file that holds a hive (for messages).
  const std::string& HivePath(RegHive hive) const;

  LSTATUS OpenKey(RegRoot root, std::u16string_view path, RegSam access,
                  RegKey* out) override;
  LSTATUS CreateKey(RegRoot root, std::u16string_view path, RegSam access,
                    RegKey* out, bool* created) override;
  LSTATUS DeleteKey(RegRoot root, std::u16string_view path) override;
  LSTATUS DeleteTree(RegRoot root, std::u16string_view path) override;

 private:
  const std::shared_ptr<SqliteHive>& hive(RegRoot root) const;
  // DeleteKey (leaf_only: a key with subkeys is refused and kept) and
  // DeleteTree. A hive's root is never removed.
  LSTATUS RemoveKeyAt(RegRoot root, std::u16string_view path, bool leaf_only);

  std::shared_ptr<SqliteHive> user_;
  std::shared_ptr<SqliteHive> machine_;
};

}  // namespace corvane

#endif  // PLATFORM_LINUX_SQLITE_STORE_SQLITE_SETTINGS_STORE_H_
