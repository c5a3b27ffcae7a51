// Making a matching key set for an installation and its service, and
// checking that the two sides' halves belong together.
//
// The set: the service's RSA-2048 pair (public exponent 17), the client's
// RSA-2048 pair, the shared phone token key and the Ed25519 pair that
// signs update bundles. Writing the set to files is the job of
// platform/config/key_set_files.h. Stateless; any thread may call.
#ifndef CORE_CRYPTO_KEY_GENERATION_H_
#define CORE_CRYPTO_KEY_GENERATION_H_

#include <string>

#include "base/keys/crypto_keys.h"

namespace corvane {

struct KeySet {
  std::string service_public_key_der;   // PKCS#1 RSAPublicKey (268 bytes)
  std::string service_private_key_der;  // PKCS#8 PrivateKeyInfo
  std::string client_public_key_der;    // PKCS#1 RSAPublicKey
  std::string client_private_key_der;   // PKCS#8 PrivateKeyInfo
  std::string phone_token_key;          // 16 letters and digits
  std::string update_public_key_b64;    // Base64 of 32 bytes
  std::string update_signing_key_b64;   // Base64 of the 32-byte seed

  // The halves each side keeps.
  CryptoKeys ClientKeys() const;
  ServiceKeys ServiceSide() const;
};

// Makes a fresh set from an automatically seeded random pool. False with
// *error when the random source or the key generation fails.
bool GenerateKeySet(KeySet* out, std::string* error);

// 16 characters drawn evenly from letters and digits.
std::string MakePhoneTokenKey();

// Checks the client's and the service's halves against each other: each
// RSA public key is the public half of its private key, the phone token
// keys are equal, and the update public key belongs to the signing seed.
// False with a one-line *error naming the first pair that does not match
// (never the key material).
bool CheckKeyHalves(const CryptoKeys& client,
                    const std::string& update_public_key_b64,
                    const ServiceKeys& service, std::string* error);

}  // namespace corvane

#endif  // CORE_CRYPTO_KEY_GENERATION_H_
