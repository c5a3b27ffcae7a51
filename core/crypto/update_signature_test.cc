/*
 * Tests update signing against the RFC 8032 vectors, the exact form of the signed message, that
 * the signature covers every offer field, and that wrong keys, altered messages or signatures and
 * malformed Base64 are refused.
 */
#include "core/crypto/update_signature.h"

#include <string>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/test_keys.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

// Vectors are kept as hex and turned into the Base64 text the functions take.
std::string B64OfHex(const char* hex) { return Base64Encode(HexDecode(hex)); }

// RFC 8032 section 7.1, test 1 (empty message) and test 2 (one byte).
TEST(UpdateSignatureTest, Rfc8032Vectors) {
  static const struct {
    const char* seed;
    const char* pub;
    std::string message;
    const char* signature;
  } kCases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821"
       "590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c",
       "\x72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e"
       "43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  // Each vector checks all three functions: the public key derived from the seed, a byte-exact
  // signature because Ed25519 signing is deterministic, and its verification.
  for (const auto& c : kCases) {
    std::string public_key;
    ASSERT_TRUE(UpdatePublicKeyOfSeed(B64OfHex(c.seed), &public_key));
    EXPECT_EQ(public_key, B64OfHex(c.pub));
    std::string signature;
    ASSERT_TRUE(SignUpdate(B64OfHex(c.seed), c.message, &signature));
    EXPECT_EQ(signature, B64OfHex(c.signature));
    EXPECT_TRUE(VerifyUpdateSignature(B64OfHex(c.pub), c.message,
                                      B64OfHex(c.signature)));
  }
}

UpdateOffer SampleOffer() {
  UpdateOffer offer;
  offer.product = "corvane";
  offer.channel = "stable";
  offer.client_version = "1.3.9.0";
  // The SHA-256 of the empty string, the same value the primitives test expects.
  offer.sha256_hex =
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  offer.size = 1234;
  offer.kind = kUpdateKindArchive;
  offer.name = "b.zip";
  offer.forced_update = true;
  offer.expires = 1800000000;
  return offer;
}

TEST(UpdateSignatureTest, MessageShape) {
  // The expected lines follow the order given in the header, with the version line first and the
  // boolean written as Y.
  EXPECT_EQ(UpdateSignatureMessage(SampleOffer()),
            "corvane-update:2\nproduct:corvane\nchannel:stable\n"
            "clientVersion:1.3.9.0\nsha256:e3b0c44298fc1c149afbf4c8996fb924"
            "27ae41e4649b934ca495991b7852b855\nsize:1234\nkind:archive\n"
            "name:b.zip\nforcedUpdate:Y\nexpires:1800000000\n");
  // A value with a line break could pass for two fields: nothing is signed.
  UpdateOffer split = SampleOffer();
  // This name would inject a size line, so UpdateSignatureMessage returns empty instead.
  split.name = "b.zip\nsize:1";
  EXPECT_EQ(UpdateSignatureMessage(split), "");
}

// Each field changed on its own gives another message, so a signature
// over one offer never verifies another.
TEST(UpdateSignatureTest, EveryFieldIsSigned) {
  // The signature is made once over the sample offer and reused against every changed offer.
  const KeySet& set = TestKeySet(0);
  std::string signature;
  ASSERT_TRUE(SignUpdate(set.update_signing_key_b64,
                         UpdateSignatureMessage(SampleOffer()), &signature));
  static const struct {
    const char* what;
    void (*change)(UpdateOffer*);
  } kChanges[] = {
      {"product", [](UpdateOffer* o) { o->product = "other"; }},
      {"channel", [](UpdateOffer* o) { o->channel = "beta"; }},
      {"version", [](UpdateOffer* o) { o->client_version = "1.3.9.1"; }},
      {"sha256", [](UpdateOffer* o) { o->sha256_hex[0] = 'f'; }},
      {"size", [](UpdateOffer* o) { o->size = 1235; }},
      {"kind", [](UpdateOffer* o) { o->kind = kUpdateKindProgram; }},
      {"name", [](UpdateOffer* o) { o->name = "c.zip"; }},
      {"forced", [](UpdateOffer* o) { o->forced_update = false; }},
      {"expires", [](UpdateOffer* o) { o->expires += 1; }},
  };
  // Positive control: without it, every later failure could come from a bad signature rather than
  // from a changed field.
  EXPECT_TRUE(VerifyUpdateSignature(set.update_public_key_b64,
                                    UpdateSignatureMessage(SampleOffer()),
                                    signature));
  for (const auto& c : kChanges) {
    UpdateOffer changed = SampleOffer();
    c.change(&changed);
    EXPECT_FALSE(VerifyUpdateSignature(
        set.update_public_key_b64, UpdateSignatureMessage(changed), signature))
        << c.what;
  }
}

TEST(UpdateSignatureTest, OnlyTheRightKeyMessageAndSignatureVerify) {
  const KeySet& set = TestKeySet(0);
  const std::string message = UpdateSignatureMessage(SampleOffer());
  std::string signature;
  ASSERT_TRUE(SignUpdate(set.update_signing_key_b64, message, &signature));
  // Strict decoding accepts whitespace around the text, which the trailing-newline check after
  // this relies on.
  ASSERT_TRUE(
      VerifyUpdateSignature(set.update_public_key_b64, message, signature));
  // A key file's trailing newline is fine.
  EXPECT_TRUE(VerifyUpdateSignature(set.update_public_key_b64 + "\n", message,
                                    signature + "\n"));

  std::string raw;
  ASSERT_TRUE(Base64DecodeStrict(signature, &raw));
  // Flipping the lowest bit of byte 10 keeps the signature at 64 bytes, so only the Ed25519 check
  // itself can refuse it.
  raw[10] ^= 0x01;
  const std::string flipped = Base64Encode(raw);

  // The seed is also 32 bytes, so as a key it passes the size check and fails only in
  // verification; 63-byte and 31-byte inputs fail the size check, and the "!" and "*" replacements
  // break strict Base64 while keeping the length.
  static const struct {
    const char* what;
    std::string key;
    std::string message;
    std::string signature;
  } kCases[] = {
      {"other message", set.update_public_key_b64, message + "x", signature},
      {"flipped bit", set.update_public_key_b64, message, flipped},
      {"other key", TestKeySet(1).update_public_key_b64, message, signature},
      {"seed as key", set.update_signing_key_b64, message, signature},
      {"empty signature", set.update_public_key_b64, message, ""},
      {"empty key", "", message, signature},
      {"short signature", set.update_public_key_b64, message,
       Base64Encode(raw.substr(0, 63))},
      {"short key", Base64Encode(std::string(31, 'k')), message, signature},
      {"bad base64 key", "!!!!" + set.update_public_key_b64.substr(4), message,
       signature},
      {"bad base64 signature", set.update_public_key_b64, message,
       signature.substr(0, 10) + "*" + signature.substr(11)},
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(VerifyUpdateSignature(c.key, c.message, c.signature))
        << c.what;
  }
}

TEST(UpdateSignatureTest, MalformedSeedsAreRefused) {
  static const char* kSeeds[] = {
      "", "AAAA", "not base64 at all!",
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="};
  // Each seed fails either the strict decode or the 32-byte size check, so all three functions
  // refuse it.
  for (const char* seed : kSeeds) {
    std::string out;
    EXPECT_FALSE(SignUpdate(seed, "m", &out)) << seed;
    EXPECT_FALSE(UpdatePublicKeyOfSeed(seed, &out)) << seed;
    EXPECT_FALSE(IsUpdateKeyText(seed)) << seed;
  }
  // Positive control for IsUpdateKeyText.
  EXPECT_TRUE(IsUpdateKeyText(TestKeySet(0).update_public_key_b64));
}

}  // namespace
}  // namespace corvane
