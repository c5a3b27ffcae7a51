// The client identity as the add-ons read it: the client id and the
// installation's site code from the product's per-user key, with a client
// id made (and stored when the key exists) when none can be read.
//
// The form-fill add-on reads it when each add-on object is made; the
// sign-in add-on in its web view container and its statistics requests.
// Runs on the caller's thread; store failures of every kind read as
// missing values and are never reported.
#ifndef CORE_IDENTITY_ADDON_IDENTITY_H_
#define CORE_IDENTITY_ADDON_IDENTITY_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "core/identity/product_keys.h"
#include "platform/api/settings_store.h"
#include "platform/api/uuid_source.h"

namespace corvane {

// The add-ons read both values into buffers of 40 wide characters, so a
// value of 40 characters or more reads as missing.
inline constexpr size_t kAddOnReadCapacity = 40;

// Which product key to read, and the site code used when it has none.
struct AddOnIdentityKey {
  std::u16string_view key_path;
  std::u16string_view default_site_code;
};
inline constexpr AddOnIdentityKey kFormFillIdentityKey{kMireloKeyPath, u"0C"};
inline constexpr AddOnIdentityKey kSignInIdentityKey{kHalvexKeyPath, u"ZR"};

struct ClientIdentity {
  std::u16string client_id;  // empty only when making one failed
  std::u16string site_code;
};

// 1. client id empty, site code the default;
// 2. open the key (HKEY_CURRENT_USER, existing only, query access);
// 3. client id := "client-id" as read (empty when the read fails);
// 4. site code := "site-code" when the read gave one or more characters
//    (so a stored empty text gives "", a missing value the default);
// 5. an empty client id is replaced by MakeAddOnClientId.
ClientIdentity ReadAddOnIdentity(SettingsStore& store, UuidSource& uuids,
                                 const AddOnIdentityKey& which);

// Makes a new client id and writes it as REG_SZ "client-id" when the key
// `key_path` exists (it is never created: with no key nothing is stored,
// and the next reader makes another id). Returns the id; empty, with
// nothing written, when UUID creation fails. Write failures are silent.
std::u16string MakeAddOnClientId(SettingsStore& store, UuidSource& uuids,
                                 std::u16string_view key_path);

}  // namespace corvane

#endif  // CORE_IDENTITY_ADDON_IDENTITY_H_
