/*
 * Generates a complete key set from one automatically seeded pool and splits it into the halves
 * the client and the service keep. CheckKeyHalves checks two such halves by rederiving each public
 * key from its private counterpart and comparing the shared phone token keys.
 */
#include "core/crypto/key_generation.h"

#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/xed25519.h>

#include <exception>
#include <string_view>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/update_signature.h"

namespace corvane {
namespace {

constexpr unsigned kRsaBits = 2048;
constexpr unsigned kServiceExponent = 17;
constexpr unsigned kClientExponent = 65537;

void MakeRsaPair(CryptoPP::RandomNumberGenerator& rng, unsigned exponent,
                 std::string* public_pkcs1, std::string* private_pkcs8) {
  CryptoPP::RSA::PrivateKey key;
  key.Initialize(rng, kRsaBits, exponent);
  // StringSink appends to its string, so each output is cleared first; a reused KeySet would
  // otherwise hold two keys back to back.
  private_pkcs8->clear();
  CryptoPP::StringSink private_sink(*private_pkcs8);
  key.DEREncode(private_sink);
  CryptoPP::RSA::PublicKey pub(key);
  public_pkcs1->clear();
  CryptoPP::StringSink public_sink(*public_pkcs1);
  // DEREncodePublicKey writes the bare PKCS#1 RSAPublicKey with no algorithm identifier.
  pub.DEREncodePublicKey(public_sink);
}

std::string AsText(const CryptoPP::byte* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

// The update public key goes to neither side here; callers pass it to CheckKeyHalves on its own.
CryptoKeys KeySet::ClientKeys() const {
  return CryptoKeys{service_public_key_der, client_private_key_der,
                    phone_token_key};
}

ServiceKeys KeySet::ServiceSide() const {
  return ServiceKeys{service_private_key_der, client_public_key_der,
                     phone_token_key, update_signing_key_b64};
}

std::string MakePhoneTokenKey() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // 248 = 4 * 62: bytes at or above it are drawn again, so every symbol
  // is equally likely.
  constexpr unsigned kLimit = 4 * kAlphabet.size();
  std::string key;
  while (key.size() < kPhoneTokenKeyLength) {
    for (char c : RandomBytes(32)) {
      unsigned value = static_cast<unsigned char>(c);
      // For example, byte 250 is skipped, while byte 100 gives index 100 % 62 = 38, the letter m.
      if (value >= kLimit) continue;
      key += kAlphabet[value % kAlphabet.size()];
      if (key.size() == kPhoneTokenKeyLength) break;
    }
  }
  return key;
}

bool GenerateKeySet(KeySet* out, std::string* error) {
  try {
    CryptoPP::AutoSeededRandomPool rng;
    // Everything is built in a local set and moved into *out only after every step succeeded, so a
    // failure leaves *out unchanged.
    KeySet set;
    MakeRsaPair(rng, kServiceExponent, &set.service_public_key_der,
                &set.service_private_key_der);
    MakeRsaPair(rng, kClientExponent, &set.client_public_key_der,
                &set.client_private_key_der);
    set.phone_token_key = MakePhoneTokenKey();
    // Constructing the signer from rng makes a fresh Ed25519 key; the dynamic_cast throws
    // std::bad_cast, caught below, if the key is of another type.
    CryptoPP::ed25519Signer signer(rng);
    const auto& key = dynamic_cast<const CryptoPP::ed25519PrivateKey&>(
        signer.GetPrivateKey());
    // The signing key is kept as the 32-byte private seed, from which UpdatePublicKeyOfSeed can
    // rederive the public key.
    set.update_signing_key_b64 = Base64Encode(AsText(
        key.GetPrivateKeyBytePtr(), CryptoPP::ed25519Signer::SECRET_KEYLENGTH));
    set.update_public_key_b64 = Base64Encode(AsText(
        key.GetPublicKeyBytePtr(), CryptoPP::ed25519Signer::PUBLIC_KEYLENGTH));
    *out = std::move(set);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = std::string("key generation failed: ") + e.what();
    return false;
  }
}

bool CheckKeyHalves(const CryptoKeys& client,
                    const std::string& update_public_key_b64,
                    const ServiceKeys& service, std::string* error) {
  // *error is written without a null check, so callers must pass one; a private key
  // RsaPublicOfPrivate cannot read fails like a mismatch and names the same pair.
  std::string derived;
  if (!RsaPublicOfPrivate(service.service_private_key_der, &derived) ||
      derived != client.service_public_key_der) {
    *error = "service_public_key is not the public half of service_private_key";
    return false;
  }
  if (!RsaPublicOfPrivate(client.client_private_key_der, &derived) ||
      derived != service.client_public_key_der) {
    *error = "client_public_key is not the public half of client_private_key";
    return false;
  }
  if (client.phone_token_key != service.phone_token_key) {
    *error = "the two phone_token_key files differ";
    return false;
  }
  if (!UpdatePublicKeyOfSeed(service.update_signing_key_b64, &derived) ||
      derived != update_public_key_b64) {
    *error = "update_public_key does not belong to update_signing_key";
    return false;
  }
  return true;
}

}  // namespace corvane
