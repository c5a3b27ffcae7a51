/*
 * Implements the updater's handling of the Mirelo key: reads go through ReadUpdaterValue, where
 * any failure gives empty text and empty text then stands for missing. Only the writers create the
 * key, and errors end in an empty result or false.
 */
#include "core/identity/updater_identity.h"

#include "core/identity/client_id.h"
#include "core/identity/product_keys.h"
#include "core/identity/registry_value.h"

namespace corvane {

std::u16string ReadUpdaterValue(SettingsStore& store,
                                std::u16string_view name) {
  std::u16string text;
  RegKey key;
  // Query rights are enough for reading; if the key cannot be opened, the empty text is returned.
  if (store.OpenKey(RegRoot::kCurrentUser, kMireloKeyPath, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return text;
  }
  // The status is ignored. ReadUntypedText clears the text before anything else, so any failure
  // leaves it empty.
  ReadUntypedText(key, name, kUpdaterReadCapacity, &text);
  return text;
}

std::u16string ReadUpdaterSiteCode(SettingsStore& store) {
  std::u16string site_code = ReadUpdaterValue(store, kSiteCodeValue);
  return site_code.empty() ? std::u16string(kUpdaterDefaultSiteCode)
                           : site_code;
}

std::u16string ReadUpdaterInstalledVersion(SettingsStore& store) {
  std::u16string version = ReadUpdaterValue(store, kVersionValue);
  return version.empty() ? std::u16string(kUpdaterDefaultVersion) : version;
}

bool WriteUpdaterInstalledVersion(SettingsStore& store,
                                  std::u16string_view version) {
  RegKey key;
  // CreateKey opens an existing key or creates it, so the version can be written on a first
  // install.
  if (store.CreateKey(RegRoot::kCurrentUser, kMireloKeyPath, KEY_ALL_ACCESS,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return WriteStringValue(key, kVersionValue, version, REG_SZ) == ERROR_SUCCESS;
}

std::u16string ReadOrMakeUpdaterClientId(SettingsStore& store,
                                         UuidSource& uuids) {
  std::u16string id = ReadUpdaterValue(store, kClientIdValue);
  if (!id.empty()) return id;
  id = NewClientId(uuids);
  // A failed UUID source writes nothing and returns the empty id.
  if (id.empty()) return id;
  RegKey key;
  if (store.CreateKey(RegRoot::kCurrentUser, kMireloKeyPath, KEY_ALL_ACCESS,
                      &key, nullptr) == ERROR_SUCCESS) {
    // The write status is ignored; the made id is returned whether or not it was stored.
    WriteStringValue(key, kClientIdValue, id, REG_SZ);
  }
  return id;
}

}  // namespace corvane
