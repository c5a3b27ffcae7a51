// Ed25519 signatures over update bundles.
//
// The service signs, for each client version, the ASCII text
//   clientVersion + "\n" + lower-case hex SHA-256 of the bundle
// with its update signing key; the updater verifies the signature with
// the update public key of its settings before it installs anything.
// Keys and signatures travel as Base64 text (standard alphabet, "="
// padding): the public key and the private seed are 32 bytes each, a
// signature 64 bytes.
//
// Stateless free functions; any thread may call. Nothing throws.
#ifndef CORE_CRYPTO_UPDATE_SIGNATURE_H_
#define CORE_CRYPTO_UPDATE_SIGNATURE_H_

#include <string>
#include <string_view>

namespace corvane {

// The signed text for a version and the bundle's hex digest.
std::string UpdateSignatureMessage(std::string_view client_version,
                                   std::string_view bundle_sha256_hex);

// True only when every input is well formed (strict Base64, 32-byte key,
// 64-byte signature) and the signature is valid for `message`.
bool VerifyUpdateSignature(std::string_view public_key_b64,
                           std::string_view message,
                           std::string_view signature_b64);

// Signs `message` with the 32-byte private seed (Base64). False when the
// seed is malformed.
bool SignUpdate(std::string_view signing_seed_b64, std::string_view message,
                std::string* signature_b64);

// The Base64 public key of a Base64 private seed; false when malformed.
bool UpdatePublicKeyOfSeed(std::string_view signing_seed_b64,
                           std::string* public_key_b64);

// True when the text is strict Base64 of exactly 32 bytes (the form of
// both the public key and the private seed).
bool IsUpdateKeyText(std::string_view key_b64);

}  // namespace corvane

#endif  // CORE_CRYPTO_UPDATE_SIGNATURE_H_
