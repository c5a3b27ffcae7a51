// The building blocks of the crypto channel on Crypto++: the encodings,
// AES-128-ECB with PKCS #7 padding, RSAES-OAEP-SHA1 with keys parsed from
// DER, SHA-256.
//
// Every function reports failure as a value: Crypto++ exceptions are
// caught here and never leave. Byte strings are std::string. Stateless;
// each call that needs randomness makes its own automatically seeded pool,
// so any thread may call.
#ifndef CORE_CRYPTO_CRYPTO_PRIMITIVES_H_
#define CORE_CRYPTO_CRYPTO_PRIMITIVES_H_

#include <string>
#include <string_view>

namespace corvane {

// Lower-case hexadecimal, no grouping.
std::string HexEncode(std::string_view bytes);
// Decodes hexadecimal of either case; characters that are not hex digits
// are skipped, and an odd last digit is dropped.
std::string HexDecode(std::string_view hex);

// Base64, standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Strict Base64: only the standard alphabet, length a multiple of four,
// "=" only as padding at the end; leading and trailing white space is
// ignored. False on anything else.
bool Base64DecodeStrict(std::string_view text, std::string* bytes);

// AES-128 in ECB mode with PKCS #7 padding. `key` must be 16 bytes.
// Decryption fails on a length that is not a positive multiple of 16 and
// on bad padding.
bool AesEcbEncrypt(std::string_view key, std::string_view plain,
                   std::string* cipher);
bool AesEcbDecrypt(std::string_view key, std::string_view cipher,
                   std::string* plain);

// RSAES-OAEP with SHA-1 and MGF1, empty label. The public key is a PKCS#1
// RSAPublicKey in DER, the private key a PKCS#8 PrivateKeyInfo in DER;
// both are parsed on every call and refused when malformed or followed by
// extra bytes.
bool RsaOaepEncrypt(std::string_view public_key_pkcs1_der,
                    std::string_view plain, std::string* cipher);
bool RsaOaepDecrypt(std::string_view private_key_pkcs8_der,
                    std::string_view cipher, std::string* plain);

// True when the DER texts parse as the named key forms.
bool IsRsaPublicKeyPkcs1(std::string_view der);
bool IsRsaPrivateKeyPkcs8(std::string_view der);
// The PKCS#1 public half of a PKCS#8 private key; false when malformed.
bool RsaPublicOfPrivate(std::string_view private_key_pkcs8_der,
                        std::string* public_key_pkcs1_der);

// SHA-256 of the bytes (32 bytes).
std::string Sha256(std::string_view bytes);

// `count` bytes from a fresh automatically seeded random pool.
std::string RandomBytes(size_t count);

}  // namespace corvane

#endif  // CORE_CRYPTO_CRYPTO_PRIMITIVES_H_
