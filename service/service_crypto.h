// The service's side of the crypto channel, for the stand-in service and
// for tests that play the service: unwrapping the seed text, the channel
// cipher under a known key, values encrypted to the client's key, and the
// phone token. Plain texts here are UTF-8 bytes.
//
// Stateless free functions; any thread may call. Nothing throws.
#ifndef SERVICE_SERVICE_CRYPTO_H_
#define SERVICE_SERVICE_CRYPTO_H_

#include <string>
#include <string_view>

#include "core/crypto/crypto_channel.h"

namespace corvane {

// Takes the channel key out of an InitCrypto seed text: 4 symbols of
// kSeedAlphabet, a space, 512 hex digits wrapping the key's 32 hex digits
// (see crypto_channel.h). False when the text has another shape or the
// key does not unwrap with the service private key (PKCS#8 DER).
bool UnwrapSeed(std::string_view service_private_key_der,
                std::string_view seed_text, ChannelKey* key);

// The channel cipher under `key`: UTF-8 plain text <-> lower-case hex.
bool ChannelEncrypt(const ChannelKey& key, std::string_view plain_utf8,
                    std::string* cipher_hex);
bool ChannelDecrypt(const ChannelKey& key, std::string_view cipher_hex,
                    std::string* plain_utf8);

// Encrypts UTF-8 text to the client's public key (PKCS#1 DER) with
// RSAES-OAEP-SHA1, as lower-case hex: what DecryptFromService reads. The
// text may be at most 214 bytes (one OAEP block of a 2048-bit key).
bool EncryptForClient(std::string_view client_public_key_der,
                      std::string_view plain_utf8, std::string* cipher_hex);

// The phone number token of GetPhoneNo, and its inverse.
bool MakePhoneToken(std::string_view phone_token_key,
                    std::string_view phone_utf8, std::string* token_b64);
bool ReadPhoneToken(std::string_view phone_token_key,
                    std::string_view token_b64, std::string* phone_utf8);

}  // namespace corvane

#endif  // SERVICE_SERVICE_CRYPTO_H_
