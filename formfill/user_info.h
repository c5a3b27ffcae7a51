// The user information a page hands to the form-fill add-on (PutUserInfo):
// a JSON object whose members named by kUserDataKeys hold values the service
// encrypted to the client's key, as hex text.
//
// Free function; any thread. Page text is hostile: every member is
// type-checked, a member that is not a text or does not decrypt is left out.
#ifndef FORMFILL_USER_INFO_H_
#define FORMFILL_USER_INFO_H_

#include <string_view>

#include "base/keys/crypto_keys.h"
#include "formfill/form_filler.h"

namespace corvane {

// Clears *out and adds each user-data key whose member decrypts. False when
// `json_utf8` is not JSON; true (with nothing added) for JSON that is not an
// object.
bool ReadUserInfo(const CryptoKeys& keys, std::string_view json_utf8,
                  UserInfoMap* out);

}  // namespace corvane

#endif  // FORMFILL_USER_INFO_H_
