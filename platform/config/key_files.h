// Reading the key files that the settings name.
//
// Client side ([keys]): the service public key, the client private key and
// the phone token key into CryptoKeys, and the update public key. Service
// side ([service]): the service private key, the client public key, the
// phone token key and the update signing key into ServiceKeys; each path
// defaults to the data folder with the file name corvane-keys writes.
//
// Each loader checks what it reads (DER that parses as the named key form,
// exactly 16 ASCII characters, Base64 of 32 bytes) and on the first
// problem returns false with one line naming the setting, the file and
// what is wrong. Key contents never appear in a message. Plain functions;
// any thread may call.
#ifndef PLATFORM_CONFIG_KEY_FILES_H_
#define PLATFORM_CONFIG_KEY_FILES_H_

#include <string>
#include <string_view>

#include "base/keys/crypto_keys.h"
#include "platform/config/settings_file.h"

namespace corvane {

// The phone token file holds exactly 16 printable ASCII characters; one
// trailing "\n" or "\r\n" is allowed.
bool LoadCryptoKeys(const Settings& settings, CryptoKeys* out,
                    std::string* error);

// The Base64 text of the 32-byte Ed25519 public key, white space trimmed.
bool LoadUpdatePublicKey(const Settings& settings, std::string* key_b64,
                         std::string* error);

bool LoadServiceKeys(const Settings& settings, ServiceKeys* out,
                     std::string* error);

// The path of a [service] key file: the setting's value, or the data
// folder with the default file name. `key` is one of service_private_key,
// client_public_key, phone_token_key, update_signing_key.
std::string ServiceKeyPath(const Settings& settings, std::string_view key);

}  // namespace corvane

#endif  // PLATFORM_CONFIG_KEY_FILES_H_
