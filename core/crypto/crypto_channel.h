// The encrypted channel between an add-on and the service's page.
//
// CryptoChannel is the crypto state of one add-on object or web view
// container: it is owned by that object, used only on its thread, and dies
// with it. It holds at most one channel key (16 random bytes). InitCrypto
// makes a new key and returns it wrapped for the service; EncryptText and
// DecryptText use it for single text values.
//
// Contract with the service:
//   - seed text: 4 characters of kSeedAlphabet, one space, then the 32
//     lower-case hex digits of the channel key encrypted with RSAES-OAEP
//     (SHA-1, MGF1, empty label) under the service public key, as 512
//     lower-case hex digits: 517 characters in all;
//   - cipher texts: AES-128-ECB with PKCS #7 padding under the channel key
//     over the UTF-8 bytes of the text, as lower-case hex digits (either
//     case is read back; other characters are skipped).
//
// Failures never escape: every failure of a cryptographic step gives a
// null text with S_OK; only a null output pointer gives E_POINTER, and a
// text that cannot be allocated E_OUTOFMEMORY.
#ifndef CORE_CRYPTO_CRYPTO_CHANNEL_H_
#define CORE_CRYPTO_CRYPTO_CHANNEL_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/hresult.h"
#include "base/keys/crypto_keys.h"

namespace corvane {

using ChannelKey = std::array<uint8_t, 16>;

// The 64 symbols of the seed text's first four characters.
inline constexpr std::string_view kSeedAlphabet =
    "Kq7xWb2LmZ0cRn5TfY8hDs1GpV4jEu9AkN3iHw6XoB_yMtCzPg-eUaJrSvQdFlOI";

// Encrypts the 32 lower-case hex digits of `key` with RSAES-OAEP-SHA1
// under the service public key (PKCS#1 RSAPublicKey, DER) and writes the
// result as 512 lower-case hex digits to *wrapped. False when the key
// cannot be parsed or the encryption fails.
bool WrapChannelKey(std::string_view service_public_key_der,
                    const ChannelKey& key, std::string* wrapped);

class CryptoChannel {
 public:
  // `service_public_key_der`: PKCS#1 RSAPublicKey in DER, parsed again on
  // every InitCrypto.
  explicit CryptoChannel(std::string service_public_key_der);
  // The same with the service public key of `keys`.
  explicit CryptoChannel(const CryptoKeys& keys);

  CryptoChannel(const CryptoChannel&) = delete;
  CryptoChannel& operator=(const CryptoChannel&) = delete;

  // Discards the current key, makes a new one and returns the seed text.
  // When the key cannot be wrapped for the service, the result is a null
  // text (still S_OK) and the channel has no key, so the page sees the
  // failure at once rather than through a seed the service cannot use.
  HRESULT InitCrypto(Bstr* seed);

  // Encrypts `plain` (a null text counts as empty) to lower-case hex.
  // Null result without a channel key or when `plain` is not valid UTF-16.
  HRESULT EncryptText(const Bstr& plain, Bstr* cipher) const;

  // Decrypts hex text made by EncryptText under the current key. Null
  // result without a key, on a length that is not a positive multiple of
  // 16 bytes, bad padding, or bytes that are not UTF-8.
  HRESULT DecryptText(const Bstr& cipher, Bstr* plain) const;

  bool has_key() const { return key_.has_value(); }
  // The current key, for tests that play the service's side.
  const std::optional<ChannelKey>& key_for_testing() const { return key_; }

 private:
  std::string service_public_key_der_;
  std::optional<ChannelKey> key_;
};

}  // namespace corvane

#endif  // CORE_CRYPTO_CRYPTO_CHANNEL_H_
