// Ed25519 signatures over update bundles.
//
// The service signs, for each offer, every value that decides what an
// update run does (UpdateOffer, below) with its update signing key; the
// updater rebuilds the message from the reply and its own settings and
// verifies the signature with the update public key of its settings before
// it installs anything. The message is ASCII lines, each "key:value\n", in
// this order:
//   corvane-update:2
//   product:<product>        the updater's settings name the product...
//   channel:<channel>        ...and the release channel it follows
//   clientVersion:<version>
//   sha256:<lower-case hex SHA-256 of the bundle>
//   size:<bundle size in bytes, decimal>
//   kind:<archive|program>
//   name:<bundle file name>
//   forcedUpdate:<Y|N>
//   expires:<Unix time in seconds, decimal>
// A value holding a line break cannot be signed or verified.
// Keys and signatures travel as Base64 text (standard alphabet, "="
// padding): the public key and the private seed are 32 bytes each, a
// signature 64 bytes.
//
// Stateless free functions; any thread may call. Nothing throws.
#ifndef CORE_CRYPTO_UPDATE_SIGNATURE_H_
#define CORE_CRYPTO_UPDATE_SIGNATURE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Everything a signed update offer commits to.
struct UpdateOffer {
  std::string product;
  std::string channel;
  std::string client_version;
  std::string sha256_hex;
  uint64_t size = 0;
  std::string kind;  // kUpdateKindArchive or kUpdateKindProgram
  std::string name;
  bool forced_update = false;
  int64_t expires = 0;  // Unix seconds
};

// The product and channel an updater follows unless its settings name
// others, and the ones the service signs for.
inline constexpr char kDefaultUpdateProduct[] = "corvane";
inline constexpr char kDefaultUpdateChannel[] = "stable";
// How long a signed version reply stays valid (seconds).
inline constexpr int64_t kUpdateOfferLifetimeSeconds = 7 * 24 * 3600;

inline constexpr char kUpdateKindArchive[] = "archive";
inline constexpr char kUpdateKindProgram[] = "program";

// The signed text of an offer (see the top of this file); empty when a
// value holds a line break (nothing can sign or verify such an offer).
std::string UpdateSignatureMessage(const UpdateOffer& offer);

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
