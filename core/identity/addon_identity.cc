/*
 * Reads the add-on client identity from a per-user key, falling back to the default site code and
 * to a newly made client id. The query handle is closed before MakeAddOnClientId opens the same
 * path again with write access.
 */
#include "core/identity/addon_identity.h"

#include "core/identity/client_id.h"
#include "core/identity/registry_value.h"

namespace corvane {

ClientIdentity ReadAddOnIdentity(SettingsStore& store, UuidSource& uuids,
                                 const AddOnIdentityKey& which) {
  ClientIdentity identity;
  identity.site_code = std::u16string(which.default_site_code);
  RegKey key;
  if (store.OpenKey(RegRoot::kCurrentUser, which.key_path, KEY_QUERY_VALUE,
                    &key) == ERROR_SUCCESS) {
    ReadStringValue(key, kClientIdValue, kAddOnReadCapacity,
                    &identity.client_id, nullptr);
    std::u16string site_code;
    size_t chars = 0;
    // Only a read that succeeded and reported at least one character replaces the default.
    if (ReadStringValue(key, kSiteCodeValue, kAddOnReadCapacity, &site_code,
                        &chars) == ERROR_SUCCESS &&
        chars > 0) {
      identity.site_code = site_code;
    }
    key.Close();
  }
  if (identity.client_id.empty()) {
    identity.client_id = MakeAddOnClientId(store, uuids, which.key_path);
  }
  return identity;
}

std::u16string MakeAddOnClientId(SettingsStore& store, UuidSource& uuids,
                                 std::u16string_view key_path) {
  std::u16string id = NewClientId(uuids);
  if (id.empty()) return id;
  RegKey key;
  if (store.OpenKey(RegRoot::kCurrentUser, key_path, KEY_SET_VALUE, &key) ==
      ERROR_SUCCESS) {
    // The result of the write is ignored; the id is returned either way.
    WriteStringValue(key, kClientIdValue, id, REG_SZ);
  }
  return id;
}

}  // namespace corvane
