/*
 * Checks the encoded forms of generated keys, that two generated sets differ, that phone token
 * keys spread over digits and both letter cases, and that CheckKeyHalves accepts the halves of one
 * set and names the first pair mixed in from another.
 */
#include "core/crypto/key_generation.h"

#include <cctype>
#include <string>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/test_keys.h"
#include "core/crypto/update_signature.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(KeyGenerationTest, SetHasTheAgreedForms) {
  const KeySet& set = TestKeySet(0);
  // PKCS#1 RSAPublicKey of a 2048-bit modulus with exponent 17:
  // SEQUENCE { INTEGER (257 bytes), INTEGER 17 }.
  ASSERT_EQ(set.service_public_key_der.size(), 268u);
  // The 268 bytes are a 4-byte SEQUENCE header, a 4-byte INTEGER header, 257 modulus bytes
  // beginning with a zero, and 3 bytes for the exponent; these first 9 bytes are both headers and
  // that zero.
  EXPECT_EQ(HexEncode(set.service_public_key_der.substr(0, 9)),
            "3082010802820101"
            "00");
  // Offset 265 leaves the last 3 bytes, the encoded exponent.
  EXPECT_EQ(HexEncode(set.service_public_key_der.substr(265)), "020111");
  EXPECT_TRUE(IsRsaPublicKeyPkcs1(set.service_public_key_der));
  EXPECT_TRUE(IsRsaPublicKeyPkcs1(set.client_public_key_der));
  EXPECT_TRUE(IsRsaPrivateKeyPkcs8(set.service_private_key_der));
  EXPECT_TRUE(IsRsaPrivateKeyPkcs8(set.client_private_key_der));
  EXPECT_FALSE(IsRsaPrivateKeyPkcs8(set.client_public_key_der));
  EXPECT_FALSE(IsRsaPublicKeyPkcs1(set.client_private_key_der));
  // The DER size of a 2048-bit private key varies by a few bytes with the leading bytes of its
  // integers, hence a range.
  EXPECT_GT(set.client_private_key_der.size(), 1200u);
  EXPECT_LT(set.client_private_key_der.size(), 1230u);

  ASSERT_EQ(set.phone_token_key.size(), kPhoneTokenKeyLength);
  for (char c : set.phone_token_key) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  }
  // 32 bytes make 11 Base64 groups of 4 characters, 44 in all, ending in one padding character.
  EXPECT_EQ(set.update_public_key_b64.size(), 44u);
  EXPECT_TRUE(IsUpdateKeyText(set.update_public_key_b64));
  EXPECT_TRUE(IsUpdateKeyText(set.update_signing_key_b64));
}

TEST(KeyGenerationTest, SetsAreIndependent) {
  const KeySet& a = TestKeySet(0);
  const KeySet& b = TestKeySet(1);
  EXPECT_NE(a.service_public_key_der, b.service_public_key_der);
  EXPECT_NE(a.client_private_key_der, b.client_private_key_der);
  EXPECT_NE(a.phone_token_key, b.phone_token_key);
  EXPECT_NE(a.update_signing_key_b64, b.update_signing_key_b64);
}

TEST(KeyGenerationTest, PhoneTokenKeysUseTheWholeAlphabet) {
  std::string seen;
  // 200 keys of 16 characters give 3200 characters; with 10, 26 and 26 symbols per kind, about
  // 516, 1342 and 1342 are expected, well above 300.
  for (int i = 0; i < 200; ++i) seen += MakePhoneTokenKey();
  int kinds[3] = {0, 0, 0};
  for (char c : seen) {
    // Every character is alphanumeric, so anything that is neither a digit nor upper case counts
    // as lower case.
    kinds[std::isdigit(static_cast<unsigned char>(c))   ? 0
          : std::isupper(static_cast<unsigned char>(c)) ? 1
                                                        : 2]++;
  }
  for (int count : kinds) EXPECT_GT(count, 300);
}

TEST(KeyGenerationTest, HalvesOfOneSetMatch) {
  const KeySet& set = TestKeySet(0);
  std::string error;
  EXPECT_TRUE(CheckKeyHalves(set.ClientKeys(), set.update_public_key_b64,
                             set.ServiceSide(), &error))
      << error;
}

TEST(KeyGenerationTest, MixedHalvesAreNamed) {
  const KeySet& a = TestKeySet(0);
  const KeySet& b = TestKeySet(1);
  static const struct {
    int swap;
    const char* named;
  } kCases[] = {
      {0, "service_public_key"}, {1, "client_public_key"},
      {2, "phone_token_key"},    {3, "update_public_key"},
      {4, "service_public_key"},
  };
  for (const auto& c : kCases) {
    // Each case starts from fresh copies of set a, so exactly one pair is mixed with set b.
    CryptoKeys client = a.ClientKeys();
    ServiceKeys service = a.ServiceSide();
    std::string update_public = a.update_public_key_b64;
    switch (c.swap) {
      case 0:
        client.service_public_key_der = b.service_public_key_der;
        break;
      case 1:
        service.client_public_key_der = b.client_public_key_der;
        break;
      case 2:
        service.phone_token_key = b.phone_token_key;
        break;
      case 3:
        update_public = b.update_public_key_b64;
        break;
      case 4:
        // An unreadable private key fails the first check and is reported under that pair's name.
        service.service_private_key_der = "broken";
        break;
    }
    std::string error;
    EXPECT_FALSE(CheckKeyHalves(client, update_public, service, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace corvane
