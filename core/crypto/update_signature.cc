/*
 * Builds the signed text of an update offer, and signs, verifies and derives Ed25519 keys from
 * Base64 text. Every key and signature passes DecodeSized, strict Base64 plus an exact byte count,
 * before Crypto++ sees it, and exceptions from Crypto++ calls are caught and become false.
 */
#include "core/crypto/update_signature.h"

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>

#include <exception>

#include "core/crypto/crypto_primitives.h"

namespace corvane {
namespace {

using CryptoPP::byte;

const byte* Bytes(const std::string& s) {
  return reinterpret_cast<const byte*>(s.data());
}

// The size check matters because the Crypto++ constructors below read a fixed number of bytes from
// the pointer they get.
bool DecodeSized(std::string_view b64, size_t size, std::string* bytes) {
  return Base64DecodeStrict(b64, bytes) && bytes->size() == size;
}

}  // namespace

std::string UpdateSignatureMessage(const UpdateOffer& offer) {
  const std::string lines[][2] = {
      {"corvane-update", "2"},
      {"product", offer.product},
      {"channel", offer.channel},
      {"clientVersion", offer.client_version},
      {"sha256", offer.sha256_hex},
      {"size", std::to_string(offer.size)},
      {"kind", offer.kind},
      {"name", offer.name},
      {"forcedUpdate", offer.forced_update ? "Y" : "N"},
      {"expires", std::to_string(offer.expires)},
  };
  std::string message;
  for (const auto& [key, value] : lines) {
    // A carriage return or line feed in any value discards the whole message; otherwise a value
    // such as "b.zip\nsize:1" could forge a following field.
    if (value.find_first_of("\r\n") != std::string::npos) return {};
    message += key;
    message += ':';
    message += value;
    message += '\n';
  }
  return message;
}

bool VerifyUpdateSignature(std::string_view public_key_b64,
                           std::string_view message,
                           std::string_view signature_b64) {
  std::string key, signature;
  if (!DecodeSized(public_key_b64, CryptoPP::ed25519Verifier::PUBLIC_KEYLENGTH,
                   &key) ||
      !DecodeSized(signature_b64, CryptoPP::ed25519Verifier::SIGNATURE_LENGTH,
                   &signature)) {
    return false;
  }
  try {
    CryptoPP::ed25519Verifier verifier(Bytes(key));
    return verifier.VerifyMessage(reinterpret_cast<const byte*>(message.data()),
                                  message.size(), Bytes(signature),
                                  signature.size());
  } catch (const std::exception&) {
    return false;
  }
}

bool SignUpdate(std::string_view signing_seed_b64, std::string_view message,
                std::string* signature_b64) {
  std::string seed;
  if (!DecodeSized(signing_seed_b64, CryptoPP::ed25519Signer::SECRET_KEYLENGTH,
                   &seed)) {
    return false;
  }
  try {
    CryptoPP::ed25519Signer signer(Bytes(seed));
    // Ed25519 signing is deterministic, which the RFC 8032 vector test relies on, so rng does not
    // change the result.
    CryptoPP::AutoSeededRandomPool rng;
    // The buffer starts at MaxSignatureLength and is cut to the length SignMessage reports, 64
    // bytes for Ed25519.
    std::string signature(signer.MaxSignatureLength(), '\0');
    size_t length = signer.SignMessage(
        rng, reinterpret_cast<const byte*>(message.data()), message.size(),
        reinterpret_cast<byte*>(signature.data()));
    signature.resize(length);
    *signature_b64 = Base64Encode(signature);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool UpdatePublicKeyOfSeed(std::string_view signing_seed_b64,
                           std::string* public_key_b64) {
  std::string seed;
  if (!DecodeSized(signing_seed_b64, CryptoPP::ed25519Signer::SECRET_KEYLENGTH,
                   &seed)) {
    return false;
  }
  try {
    // Building a signer from the seed derives its public key, which is then read back through the
    // private key object.
    CryptoPP::ed25519Signer signer(Bytes(seed));
    const auto& key = dynamic_cast<const CryptoPP::ed25519PrivateKey&>(
        signer.GetPrivateKey());
    *public_key_b64 = Base64Encode(std::string_view(
        reinterpret_cast<const char*>(key.GetPublicKeyBytePtr()),
        CryptoPP::ed25519Signer::PUBLIC_KEYLENGTH));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsUpdateKeyText(std::string_view key_b64) {
  std::string bytes;
  // 32 is both PUBLIC_KEYLENGTH and SECRET_KEYLENGTH, so one check serves either text.
  return DecodeSized(key_b64, 32, &bytes);
}

}  // namespace corvane
