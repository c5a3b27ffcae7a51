// The key material of the crypto channel, as plain bytes and texts.
//
// CryptoKeys holds the client's side: what an add-on needs. ServiceKeys
// holds the service's halves of the same set. Both are filled from key
// files by platform/config/key_files.h (or made by key_generation.h in
// tests) and passed by reference to the crypto operations, which parse the
// DER forms again on every call.
//
// These values are secrets: never log, print or store them anywhere but
// in their owner-only key files. Copyable values; no thread affinity.
#ifndef BASE_KEYS_CRYPTO_KEYS_H_
#define BASE_KEYS_CRYPTO_KEYS_H_

#include <string>

namespace corvane {

// The phone token key is exactly this many ASCII characters; its bytes are
// the AES-128 key.
inline constexpr size_t kPhoneTokenKeyLength = 16;

struct CryptoKeys {
  // The service's RSA public key, PKCS#1 RSAPublicKey in DER.
  std::string service_public_key_der;
  // The client's RSA private key, PKCS#8 PrivateKeyInfo in DER.
  std::string client_private_key_der;
  // The 16 ASCII characters of the phone token key.
  std::string phone_token_key;
};

struct ServiceKeys {
  // The service's RSA private key, PKCS#8 PrivateKeyInfo in DER.
  std::string service_private_key_der;
  // The client's RSA public key, PKCS#1 RSAPublicKey in DER.
  std::string client_public_key_der;
  // The same 16 characters as CryptoKeys::phone_token_key.
  std::string phone_token_key;
  // Base64 text of the 32-byte Ed25519 private seed that signs updates.
  std::string update_signing_key_b64;
};

}  // namespace corvane

#endif  // BASE_KEYS_CRYPTO_KEYS_H_
