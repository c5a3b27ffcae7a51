/*
 * Implements CryptoChannel. InitCrypto draws a fresh 16-byte AES key, wraps its hex digits with
 * the service's RSA public key and returns the seed text. EncryptText and DecryptText then run
 * AES-128-ECB under that key, with hex as the wire form. The only changing state is the optional
 * key_: InitCrypto clears it first and sets it last, so after a failed InitCrypto both text calls
 * give null.
 */
#include "core/crypto/crypto_channel.h"

#include <exception>
#include <new>
#include <utility>

#include "core/crypto/crypto_primitives.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Views the key array as the byte string the primitives take, without copying.
std::string_view KeyBytes(const ChannelKey& key) {
  return std::string_view(reinterpret_cast<const char*>(key.data()),
                          key.size());
}

}  // namespace

bool WrapChannelKey(std::string_view service_public_key_der,
                    const ChannelKey& key, std::string* wrapped) {
  std::string key_hex = HexEncode(KeyBytes(key));
  std::string cipher;
  // What gets encrypted is the 32-character hex text of the key, not its raw 16 bytes.
  if (!RsaOaepEncrypt(service_public_key_der, key_hex, &cipher)) return false;
  *wrapped = HexEncode(cipher);
  // HexEncode reports its own failure as an empty string, so an empty result is refused too.
  return !wrapped->empty();
}

CryptoChannel::CryptoChannel(std::string service_public_key_der)
    : service_public_key_der_(std::move(service_public_key_der)) {}

CryptoChannel::CryptoChannel(const CryptoKeys& keys)
    : CryptoChannel(keys.service_public_key_der) {}

HRESULT CryptoChannel::InitCrypto(Bstr* seed) {
  if (!seed) return E_POINTER;
  // Cleared before anything can fail, so no path past this point, E_OUTOFMEMORY included, leaves
  // the previous key usable.
  key_.reset();
  try {
    // 20 bytes: 16 for the key and 4 for the seed prefix. With the 64-symbol alphabet, byte % 64
    // maps exactly four byte values to each symbol, e.g. 8, 72, 136 and 200 all pick index 8.
    std::string random = RandomBytes(ChannelKey().size() + 4);
    ChannelKey key;
    for (size_t i = 0; i < key.size(); ++i) {
      key[i] = static_cast<uint8_t>(random[i]);
    }
    std::string text;
    for (size_t i = key.size(); i < random.size(); ++i) {
      text +=
          kSeedAlphabet[static_cast<uint8_t>(random[i]) % kSeedAlphabet.size()];
    }
    text += ' ';
    std::string wrapped;
    // A failed wrap returns a null seed with S_OK and leaves key_ empty.
    if (!WrapChannelKey(service_public_key_der_, key, &wrapped)) {
      *seed = Bstr::Null();
      return S_OK;
    }
    text += wrapped;
    *seed = Bstr(std::u16string(AnsiToWide(text)));
    // Set only once the seed is complete, so the page never holds a seed for a key the channel
    // lacks, nor the reverse.
    key_ = key;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    *seed = Bstr::Null();
    return S_OK;
  }
}

HRESULT CryptoChannel::EncryptText(const Bstr& plain, Bstr* cipher) const {
  if (!cipher) return E_POINTER;
  try {
    std::string utf8;
    std::string encrypted;
    // A missing key, text that is not valid UTF-16 and an AES failure all lead to the same null
    // result.
    if (!key_ || !EncodeUtf8(plain.view(), &utf8) ||
        !AesEcbEncrypt(KeyBytes(*key_), utf8, &encrypted)) {
      *cipher = Bstr::Null();
      return S_OK;
    }
    *cipher = Bstr(std::u16string(AnsiToWide(HexEncode(encrypted))));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    *cipher = Bstr::Null();
    return S_OK;
  }
}

HRESULT CryptoChannel::DecryptText(const Bstr& cipher, Bstr* plain) const {
  if (!plain) return E_POINTER;
  try {
    // HexDecode skips characters that are not hex digits, so spaces and line breaks are tolerated;
    // a text with no hex digits decodes to empty, which AesEcbDecrypt refuses.
    std::string bytes = HexDecode(WideToAnsi(cipher.view()));
    std::string utf8;
    std::u16string text;
    if (!key_ || !AesEcbDecrypt(KeyBytes(*key_), bytes, &utf8) ||
        !DecodeUtf8(utf8, &text)) {
      *plain = Bstr::Null();
      return S_OK;
    }
    *plain = Bstr(std::move(text));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception&) {
    *plain = Bstr::Null();
    return S_OK;
  }
}

}  // namespace corvane
