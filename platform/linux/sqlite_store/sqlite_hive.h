// SqliteHive: one hive of the settings store, kept in one SQLite database
// file that several processes may use at once.
//
// The file and its folder are created on first use, owner-only (0600 and
// 0700; existing folders are left as they are). The database runs in WAL
// mode with a busy timeout; every operation of the store is one transaction
// (writes take the write lock up front), so no write is lost and no reader
// sees half of one. A file that is not a hive (garbage, or a database of
// something else) gives ERROR_BADDB on every call and is never modified.
//
// Keys are rows of hive_keys (id, parent, name, folded), the root being the
// row without parent; values are rows of hive_values (key_id, name, folded,
// type, data). Deleting a key cascades to its subkeys and values. Key ids
// are never reused, so a handle's id never names a later key.
//
// Owned through shared_ptr by the store and by every open handle. Any
// thread: one mutex serialises the connection.
#ifndef PLATFORM_LINUX_SQLITE_STORE_SQLITE_HIVE_H_
#define PLATFORM_LINUX_SQLITE_STORE_SQLITE_HIVE_H_

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/api/settings_store.h"
#include "platform/memory/settings_store/key_path.h"

namespace corvane {

class SqliteHive {
 public:
  SqliteHive(std::string path, int busy_timeout_ms);
  ~SqliteHive();
  SqliteHive(const SqliteHive&) = delete;
  SqliteHive& operator=(const SqliteHive&) = delete;

  const std::string& path() const { return path_; }

  // Runs `body` in one transaction (a write transaction when `write`),
  // opening the file first if needed. Commits when body returns
  // ERROR_SUCCESS, rolls back otherwise. Returns body's result, or the
  // hive's failure.
  LSTATUS Transact(bool write, const std::function<LSTATUS()>& body);

  // The operations below run inside Transact's body only, with the hive's
  // lock held (each checks that, in builds with assertions).

  // The id of the key at `path` (components from the hive's root).
  LSTATUS FindKey(const std::vector<KeyName>& path, int64_t* id);
  // Finds or creates every component; *created when the last one was made.
  LSTATUS CreatePath(const std::vector<KeyName>& path, int64_t* id,
                     bool* created);
  // ERROR_SUCCESS when the key exists, ERROR_KEY_DELETED when it is gone.
  LSTATUS CheckKey(int64_t id);
  LSTATUS HasSubKeys(int64_t id, bool* any);
  LSTATUS RemoveKey(int64_t id);  // with subkeys and values
  LSTATUS SubKeyNames(int64_t id, std::vector<std::u16string>* names);

  LSTATUS GetValue(int64_t key, const KeyName& name, RegValue* out);
  LSTATUS PutValue(int64_t key, const KeyName& name, RegType type,
                   std::span<const uint8_t> data);
  LSTATUS RemoveValue(int64_t key, const KeyName& name);
  LSTATUS AllValues(int64_t key, std::vector<RegNamedValue>* out);

 private:
  LSTATUS EnsureOpen() REQUIRES(mu_);
  LSTATUS Initialize() REQUIRES(mu_);
  LSTATUS Status(int rc) const;
  void CloseDb() REQUIRES(mu_);

  const std::string path_;
  const int busy_timeout_ms_;
  Mutex mu_;
  sqlite3* db_ GUARDED_BY(mu_) = nullptr;
};

// The Win32 error for an SQLite result code.
LSTATUS StatusFromSqlite(int rc);

}  // namespace corvane

#endif  // PLATFORM_LINUX_SQLITE_STORE_SQLITE_HIVE_H_
