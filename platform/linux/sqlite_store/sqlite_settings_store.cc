/*
 * Implements the SQLite-backed settings store by picking the user or machine hive for each root
 * and running every hive operation inside one SqliteHive::Transact call. Paths are split and
 * checked by SplitKeyPath before the hive is touched, so a malformed path returns its error
 * without opening any file. Opened and created keys become SqliteKeyHandle objects that hold a
 * shared_ptr to the hive and a key row id, not a path. Each handle operation checks the id with
 * CheckKey and then does its work in the same transaction.
 */
#include "platform/linux/sqlite_store/sqlite_settings_store.h"

#include <utility>
#include <vector>

#include "platform/linux/sqlite_store/sqlite_hive.h"
#include "platform/memory/settings_store/key_path.h"

namespace corvane {
namespace {

// A handle names its key only by row id. Because ids are never reused, a key removed after the
// handle was opened makes CheckKey return ERROR_KEY_DELETED rather than reaching some other key.
class SqliteKeyHandle : public SettingsKeyHandle {
 public:
  SqliteKeyHandle(std::shared_ptr<SqliteHive> hive, int64_t id)
      : hive_(std::move(hive)), id_(id) {}

  LSTATUS QueryValue(std::u16string_view name, RegValue* out) override {
    KeyName value_name;
    if (LSTATUS s = CheckValueName(name, &value_name); s != ERROR_SUCCESS) {
      return s;
    }
    // The result is collected in a local and moved to *out only on success, so *out is left
    // untouched on any error.
    RegValue found;
    LSTATUS s = hive_->Transact(false, [&] {
      // Running CheckKey and GetValue in one transaction means the key cannot be removed between
      // the check and the read.
      if (LSTATUS s = hive_->CheckKey(id_); s != ERROR_SUCCESS) return s;
      return hive_->GetValue(id_, value_name, &found);
    });
    if (s == ERROR_SUCCESS) *out = std::move(found);
    return s;
  }

  LSTATUS SetValue(std::u16string_view name, RegType type,
                   std::span<const uint8_t> data) override {
    KeyName value_name;
    if (LSTATUS s = CheckValueName(name, &value_name); s != ERROR_SUCCESS) {
      return s;
    }
    // A write transaction takes the write lock up front, so the check and the put commit together.
    return hive_->Transact(true, [&] {
      if (LSTATUS s = hive_->CheckKey(id_); s != ERROR_SUCCESS) return s;
      return hive_->PutValue(id_, value_name, type, data);
    });
  }

  LSTATUS DeleteValue(std::u16string_view name) override {
    KeyName value_name;
    if (LSTATUS s = CheckValueName(name, &value_name); s != ERROR_SUCCESS) {
      return s;
    }
    return hive_->Transact(true, [&] {
      if (LSTATUS s = hive_->CheckKey(id_); s != ERROR_SUCCESS) return s;
      return hive_->RemoveValue(id_, value_name);
    });
  }

  LSTATUS EnumSubKeys(std::vector<std::u16string>* names) override {
    std::vector<std::u16string> found;
    LSTATUS s = hive_->Transact(false, [&] {
      if (LSTATUS s = hive_->CheckKey(id_); s != ERROR_SUCCESS) return s;
      return hive_->SubKeyNames(id_, &found);
    });
    if (s == ERROR_SUCCESS) *names = std::move(found);
    return s;
  }

  LSTATUS EnumValues(std::vector<RegNamedValue>* values) override {
    std::vector<RegNamedValue> found;
    LSTATUS s = hive_->Transact(false, [&] {
      if (LSTATUS s = hive_->CheckKey(id_); s != ERROR_SUCCESS) return s;
      return hive_->AllValues(id_, &found);
    });
    if (s == ERROR_SUCCESS) *values = std::move(found);
    return s;
  }

 private:
  std::shared_ptr<SqliteHive> hive_;
  int64_t id_;
};

}  // namespace

// Neither hive file is opened here; each one is opened on its first Transact.
SqliteSettingsStore::SqliteSettingsStore(std::string user_hive_path,
                                         std::string machine_hive_path,
                                         int busy_timeout_ms)
    : user_(std::make_shared<SqliteHive>(std::move(user_hive_path),
                                         busy_timeout_ms)),
      machine_(std::make_shared<SqliteHive>(std::move(machine_hive_path),
                                            busy_timeout_ms)) {}

SqliteSettingsStore::~SqliteSettingsStore() = default;

const std::string& SqliteSettingsStore::HivePath(RegHive hive) const {
  switch (hive) {
    case RegHive::kUser:
      return user_->path();
    case RegHive::kMachine:
      return machine_->path();
  }
  // Reached only for a RegHive value outside the two enumerators; it answers with the user hive.
  return user_->path();
}

const std::shared_ptr<SqliteHive>& SqliteSettingsStore::hive(
    RegRoot root) const {
  switch (HiveOf(root)) {
    case RegHive::kUser:
      return user_;
    case RegHive::kMachine:
      return machine_;
  }
  return user_;
}

LSTATUS SqliteSettingsStore::OpenKey(RegRoot root, std::u16string_view path,
                                     RegSam access, RegKey* out) {
  // Closing first means out holds no key on any failure path below.
  out->Close();
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  const std::shared_ptr<SqliteHive>& h = hive(root);
  int64_t id = 0;
  // The handle is built after the transaction, from the id FindKey returned. Its shared_ptr copy
  // of the hive lets it outlive the store.
  LSTATUS s = h->Transact(false, [&] { return h->FindKey(parts, &id); });
  if (s != ERROR_SUCCESS) return s;
  *out = RegKey(std::make_unique<SqliteKeyHandle>(h, id), access);
  return ERROR_SUCCESS;
}

LSTATUS SqliteSettingsStore::CreateKey(RegRoot root, std::u16string_view path,
                                       RegSam access, RegKey* out,
                                       bool* created) {
  out->Close();
  // Reset before any work so a caller sees false on failure.
  if (created) *created = false;
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  const std::shared_ptr<SqliteHive>& h = hive(root);
  int64_t id = 0;
  bool made = false;
  LSTATUS s =
      h->Transact(true, [&] { return h->CreatePath(parts, &id, &made); });
  if (s != ERROR_SUCCESS) return s;
  if (created) *created = made;
  *out = RegKey(std::make_unique<SqliteKeyHandle>(h, id), access);
  return ERROR_SUCCESS;
}

LSTATUS SqliteSettingsStore::DeleteKey(RegRoot root, std::u16string_view path) {
  return RemoveKeyAt(root, path, /*leaf_only=*/true);
}

LSTATUS SqliteSettingsStore::DeleteTree(RegRoot root,
                                        std::u16string_view path) {
  return RemoveKeyAt(root, path, /*leaf_only=*/false);
}

LSTATUS SqliteSettingsStore::RemoveKeyAt(RegRoot root, std::u16string_view path,
                                         bool leaf_only) {
  std::vector<KeyName> parts;
  if (LSTATUS s = SplitKeyPath(root, path, &parts); s != ERROR_SUCCESS) {
    return s;
  }
  const std::shared_ptr<SqliteHive>& h = hive(root);
  // A path with no more components than RootDepth(root) names the hive's root.
  bool is_root = parts.size() <= RootDepth(root);
  return h->Transact(true, [&] {
    int64_t id = 0;
    // FindKey runs before the root check, so a missing key or a broken hive reports its own error
    // and never ERROR_ACCESS_DENIED.
    if (LSTATUS s = h->FindKey(parts, &id); s != ERROR_SUCCESS) return s;
    if (is_root) return ERROR_ACCESS_DENIED;
    if (leaf_only) {
      bool has_subkeys = false;
      if (LSTATUS s = h->HasSubKeys(id, &has_subkeys); s != ERROR_SUCCESS) {
        return s;
      }
      // The body returns a non-success status here, so Transact rolls back and the key and its
      // subkeys stay.
      if (has_subkeys) return ERROR_ACCESS_DENIED;
    }
    // RemoveKey also removes the key's subkeys and values.
    return h->RemoveKey(id);
  });
}

}  // namespace corvane
