/*
 * Wraps the crypto primitives for the service's channel. UnwrapSeed recovers a channel key from a
 * client's seed text with the service's private key. ChannelEncrypt and ChannelDecrypt apply
 * AES-ECB under that key with hex text, and EncryptForClient encrypts to a client public key. The
 * phone-token pair encrypts a phone number under a fixed-length key and carries it as Base64.
 */
#include "service/service_crypto.h"

#include "base/keys/crypto_keys.h"
#include "core/crypto/crypto_primitives.h"

namespace corvane {
namespace {

// Views the key's bytes as chars without copying, for the primitives' string_view key parameter.
std::string_view KeyBytes(const ChannelKey& key) {
  return std::string_view(reinterpret_cast<const char*>(key.data()),
                          key.size());
}

bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool UnwrapSeed(std::string_view service_private_key_der,
                std::string_view seed_text, ChannelKey* key) {
  constexpr size_t kPrefix = 4;
  // The seed is four prefix characters, one space and 512 hex digits, 517 in all; the hex carries
  // 256 bytes of ciphertext.
  if (seed_text.size() != kPrefix + 1 + 512 || seed_text[kPrefix] != ' ') {
    return false;
  }
  for (char c : seed_text.substr(0, kPrefix)) {
    if (kSeedAlphabet.find(c) == std::string_view::npos) return false;
  }
  std::string_view wrapped = seed_text.substr(kPrefix + 1);
  // Only lowercase hex is accepted, before HexDecode sees it.
  if (!IsLowerHex(wrapped)) return false;
  std::string key_hex;
  // The decrypted plaintext must itself be lowercase hex of exactly twice the key size, for
  // example 32 digits for a 16-byte key.
  if (!RsaOaepDecrypt(service_private_key_der, HexDecode(wrapped), &key_hex) ||
      key_hex.size() != 2 * key->size() || !IsLowerHex(key_hex)) {
    return false;
  }
  std::string bytes = HexDecode(key_hex);
  // The decoded bytes get a second length check before they are copied into the key.
  if (bytes.size() != key->size()) return false;
  for (size_t i = 0; i < key->size(); ++i) {
    (*key)[i] = static_cast<uint8_t>(bytes[i]);
  }
  return true;
}

bool ChannelEncrypt(const ChannelKey& key, std::string_view plain_utf8,
                    std::string* cipher_hex) {
  std::string cipher;
  if (!AesEcbEncrypt(KeyBytes(key), plain_utf8, &cipher)) return false;
  *cipher_hex = HexEncode(cipher);
  return true;
}

bool ChannelDecrypt(const ChannelKey& key, std::string_view cipher_hex,
                    std::string* plain_utf8) {
  return AesEcbDecrypt(KeyBytes(key), HexDecode(cipher_hex), plain_utf8);
}

bool EncryptForClient(std::string_view client_public_key_der,
                      std::string_view plain_utf8, std::string* cipher_hex) {
  std::string cipher;
  if (!RsaOaepEncrypt(client_public_key_der, plain_utf8, &cipher)) return false;
  *cipher_hex = HexEncode(cipher);
  return true;
}

bool MakePhoneToken(std::string_view phone_token_key,
                    std::string_view phone_utf8, std::string* token_b64) {
  // The key length is checked here, before AesEcbEncrypt runs.
  if (phone_token_key.size() != kPhoneTokenKeyLength) return false;
  std::string cipher;
  if (!AesEcbEncrypt(phone_token_key, phone_utf8, &cipher)) return false;
  *token_b64 = Base64Encode(cipher);
  return true;
}

bool ReadPhoneToken(std::string_view phone_token_key,
                    std::string_view token_b64, std::string* phone_utf8) {
  std::string cipher;
  // A wrong key length or a token that fails Base64DecodeStrict is rejected before decryption.
  if (phone_token_key.size() != kPhoneTokenKeyLength ||
      !Base64DecodeStrict(token_b64, &cipher)) {
    return false;
  }
  return AesEcbDecrypt(phone_token_key, cipher, phone_utf8);
}

}  // namespace corvane
