#include "core/crypto/client_crypto.h"

#include <exception>
#include <new>
#include <utility>

#include "core/crypto/crypto_primitives.h"
#include "core/text/text_convert.h"

namespace corvane {

HRESULT GetPhoneNo(const CryptoKeys& keys, const Bstr& phone_no, Bstr* token) {
  if (!token) return E_POINTER;
  try {
    std::string utf8;
    std::string cipher;
    if (keys.phone_token_key.size() != kPhoneTokenKeyLength ||
        !EncodeUtf8(phone_no.view(), &utf8) ||
        !AesEcbEncrypt(keys.phone_token_key, utf8, &cipher)) {
      return S_FALSE;
    }
    std::u16string text = AnsiToWide(Base64Encode(cipher));
    if (text.empty()) return S_FALSE;
    *token = Bstr(std::move(text));
    return S_OK;
  } catch (const std::exception&) {
    return S_FALSE;
  }
}

bool DecryptFromService(const CryptoKeys& keys, std::u16string_view cipher_hex,
                        std::u16string* plain) {
  try {
    std::string cipher = HexDecode(WideToAnsi(cipher_hex));
    std::string utf8;
    std::u16string text;
    if (!RsaOaepDecrypt(keys.client_private_key_der, cipher, &utf8) ||
        !DecodeUtf8(utf8, &text)) {
      return false;
    }
    *plain = std::move(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::u16string ClientIdDigest(std::u16string_view client_id) {
  try {
    return std::u16string(AnsiToWide(HexEncode(Sha256(WideToAnsi(client_id)))));
  } catch (const std::exception&) {
    return std::u16string();
  }
}

}  // namespace corvane
