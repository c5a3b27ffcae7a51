/*
 * Implements the primitives on Crypto++ pipelines: each function feeds its input through a
 * StringSource into an encoder, cipher filter and sink, and turns any exception into an empty
 * string or false. RSA keys are decoded from DER on every call through DecodeKey, which also
 * refuses trailing bytes, and public keys are validated as well. The AES and RSA functions build
 * their result in a local string and write the caller's output only on success.
 */
#include "core/crypto/crypto_primitives.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <exception>

namespace corvane {
namespace {

using CryptoPP::byte;

const byte* Bytes(std::string_view s) {
  return reinterpret_cast<const byte*>(s.data());
}

// pumpAll is true, so the whole input runs through the chain inside this constructor, and errors
// surface as exceptions from this call; the source takes ownership of `next` and of everything
// attached to it.
CryptoPP::StringSource Source(std::string_view s,
                              CryptoPP::BufferedTransformation* next) {
  return CryptoPP::StringSource(Bytes(s), s.size(), true, next);
}

// Parses `der` with `decode` and refuses extra bytes after the key.
template <class Key, class Decode>
bool DecodeKey(std::string_view der, Key* key, Decode decode) {
  // Queuing the DER lets the check afterwards see whether the decoder left bytes unread. Leftover
  // bytes, e.g. one byte appended to a valid key, give false, while malformed DER throws for the
  // caller to catch.
  CryptoPP::ByteQueue queue;
  queue.Put(Bytes(der), der.size());
  queue.MessageEnd();
  decode(*key, queue);
  return !queue.AnyRetrievable();
}

bool LoadPublicKey(std::string_view der, CryptoPP::RSA::PublicKey* key) {
  if (!DecodeKey(der, key,
                 [](CryptoPP::RSA::PublicKey& k, CryptoPP::ByteQueue& q) {
                   // false means no algorithm parameters come before the key, i.e. a bare PKCS#1
                   // RSAPublicKey; the size bound is everything in the queue.
                   k.BERDecodePublicKey(
                       q, false, static_cast<size_t>(q.MaxRetrievable()));
                 })) {
    return false;
  }
  CryptoPP::AutoSeededRandomPool rng;
  // Level 1 validation refuses a key that parses but whose values fail Crypto++'s checks.
  return key->Validate(rng, 1);
}

bool LoadPrivateKey(std::string_view der, CryptoPP::RSA::PrivateKey* key) {
  return DecodeKey(der, key,
                   [](CryptoPP::RSA::PrivateKey& k, CryptoPP::ByteQueue& q) {
                     // The private key is used as decoded, with no validation step.
                     k.BERDecode(q);
                   });
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Failure clears the output, so an empty result means either empty input or failure.
std::string HexEncode(std::string_view bytes) {
  std::string out;
  try {
    Source(bytes, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out),
                                           /*uppercase=*/false));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

// Never reports failure: junk input gives an empty string, which callers such as AesEcbDecrypt
// then refuse.
std::string HexDecode(std::string_view hex) {
  std::string out;
  try {
    Source(hex, new CryptoPP::HexDecoder(new CryptoPP::StringSink(out)));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  try {
    // No line breaks, so a result of any length stays on one line.
    Source(bytes, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out),
                                              /*insertLineBreaks=*/false));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

bool Base64DecodeStrict(std::string_view text, std::string* bytes) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // Base64 comes in groups of four characters, so e.g. "QQ=" with three is refused here.
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  // At most two trailing '=' count as padding; any other '=' fails the alphabet check below. For
  // example, "Q===" gets padding 2, and the loop then refuses the '=' at index 1.
  while (padding < 2 && padding < text.size() &&
         text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  // An empty text passes every check and decodes to no bytes, returning true.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsBase64Char(text[i])) return false;
  }
  try {
    // StringSink appends, so stale bytes are cleared first.
    bytes->clear();
    Source(text, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(*bytes)));
  } catch (const std::exception&) {
    bytes->clear();
    return false;
  }
  return true;
}

bool AesEcbEncrypt(std::string_view key, std::string_view plain,
                   std::string* cipher) {
  // AES-128 only: any key length other than 16 bytes is refused.
  if (key.size() != CryptoPP::AES::DEFAULT_KEYLENGTH) return false;
  try {
    CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption aes;
    aes.SetKey(Bytes(key), key.size());
    std::string out;
    // PKCS #7 always adds 1 to 16 bytes, so an empty plain text still gives one full block.
    Source(plain, new CryptoPP::StreamTransformationFilter(
                      aes, new CryptoPP::StringSink(out),
                      CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    *cipher = std::move(out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool AesEcbDecrypt(std::string_view key, std::string_view cipher,
                   std::string* plain) {
  if (key.size() != CryptoPP::AES::DEFAULT_KEYLENGTH) return false;
  // Refused before Crypto++ runs: an empty input has no padding block to strip, and a partial
  // block cannot be deciphered. Bad padding makes the filter throw, which is caught below.
  if (cipher.empty() || cipher.size() % CryptoPP::AES::BLOCKSIZE != 0) {
    return false;
  }
  try {
    CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption aes;
    aes.SetKey(Bytes(key), key.size());
    std::string out;
    Source(cipher, new CryptoPP::StreamTransformationFilter(
                       aes, new CryptoPP::StringSink(out),
                       CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    *plain = std::move(out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool RsaOaepEncrypt(std::string_view public_key_pkcs1_der,
                    std::string_view plain, std::string* cipher) {
  try {
    CryptoPP::RSA::PublicKey key;
    if (!LoadPublicKey(public_key_pkcs1_der, &key)) return false;
    CryptoPP::RSAES<CryptoPP::OAEP<CryptoPP::SHA1>>::Encryptor encryptor(key);
    // For a k-byte modulus, OAEP with SHA-1 takes at most k - 2*20 - 2 bytes, e.g. 214 for 256.
    // Longer input is refused, not split.
    if (plain.size() > encryptor.FixedMaxPlaintextLength()) return false;
    // OAEP padding is random, so the same input encrypts differently on each call.
    CryptoPP::AutoSeededRandomPool rng;
    std::string out;
    Source(plain, new CryptoPP::PK_EncryptorFilter(
                      rng, encryptor, new CryptoPP::StringSink(out)));
    *cipher = std::move(out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool RsaOaepDecrypt(std::string_view private_key_pkcs8_der,
                    std::string_view cipher, std::string* plain) {
  try {
    CryptoPP::RSA::PrivateKey key;
    if (!LoadPrivateKey(private_key_pkcs8_der, &key)) return false;
    CryptoPP::RSAES<CryptoPP::OAEP<CryptoPP::SHA1>>::Decryptor decryptor(key);
    // The cipher text must be exactly one modulus-sized block, e.g. 256 bytes for a 2048-bit key.
    if (cipher.size() != decryptor.FixedCiphertextLength()) return false;
    CryptoPP::AutoSeededRandomPool rng;
    std::string out;
    Source(cipher, new CryptoPP::PK_DecryptorFilter(
                       rng, decryptor, new CryptoPP::StringSink(out)));
    *plain = std::move(out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsRsaPublicKeyPkcs1(std::string_view der) {
  try {
    CryptoPP::RSA::PublicKey key;
    return LoadPublicKey(der, &key);
  } catch (const std::exception&) {
    return false;
  }
}

bool IsRsaPrivateKeyPkcs8(std::string_view der) {
  try {
    CryptoPP::RSA::PrivateKey key;
    return LoadPrivateKey(der, &key);
  } catch (const std::exception&) {
    return false;
  }
}

bool RsaPublicOfPrivate(std::string_view private_key_pkcs8_der,
                        std::string* public_key_pkcs1_der) {
  try {
    CryptoPP::RSA::PrivateKey key;
    if (!LoadPrivateKey(private_key_pkcs8_der, &key)) return false;
    // Takes the modulus and public exponent from the private key.
    CryptoPP::RSA::PublicKey pub(key);
    std::string out;
    CryptoPP::StringSink sink(out);
    // Writes the bare PKCS#1 form, the same form LoadPublicKey reads.
    pub.DEREncodePublicKey(sink);
    *public_key_pkcs1_der = std::move(out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string Sha256(std::string_view bytes) {
  // Sized to the 32-byte digest and filled in place.
  std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
  CryptoPP::SHA256().CalculateDigest(reinterpret_cast<byte*>(digest.data()),
                                     Bytes(bytes), bytes.size());
  return digest;
}

std::string RandomBytes(size_t count) {
  std::string out(count, '\0');
  CryptoPP::AutoSeededRandomPool rng;
  // Each call draws from its own freshly seeded pool.
  rng.GenerateBlock(reinterpret_cast<byte*>(out.data()), out.size());
  return out;
}

}  // namespace corvane
