// The crypto operations of an add-on that need no channel key: the phone
// number token, values the service encrypted to the client's own key, and
// the client id digest of the usage statistics.
//
// Free functions over the keys passed in (parsed from DER on every call);
// stateless, so any thread may call them. Crypto++ exceptions never leave.
#ifndef CORE_CRYPTO_CLIENT_CRYPTO_H_
#define CORE_CRYPTO_CLIENT_CRYPTO_H_

#include <string>
#include <string_view>

#include "base/com/bstr.h"
#include "base/com/hresult.h"
#include "base/keys/crypto_keys.h"

namespace corvane {

// The phone number token: AES-128-ECB with PKCS #7 padding under the phone
// token key over the UTF-8 bytes of `phone_no`, as Base64 (standard
// alphabet, "=" padding, no line breaks). S_OK with *token set; S_FALSE
// with *token untouched on any failure (bad key length, text that is not
// valid UTF-16); E_POINTER for a null `token`.
HRESULT GetPhoneNo(const CryptoKeys& keys, const Bstr& phone_no, Bstr* token);

// A value the service encrypted to the client's RSA key: hex text (either
// case, other characters skipped) of an RSAES-OAEP-SHA1 cipher text under
// the client private key, whose plain bytes are UTF-8. True with *plain
// set on success; false with *plain untouched otherwise.
bool DecryptFromService(const CryptoKeys& keys, std::u16string_view cipher_hex,
                        std::u16string* plain);

// SHA-256 of the client id in the system code page, as 64 lower-case hex
// digits.
std::u16string ClientIdDigest(std::u16string_view client_id);

}  // namespace corvane

#endif  // CORE_CRYPTO_CLIENT_CRYPTO_H_
