/*
 * Checks the client-side helpers from client_crypto.h against fixed expected outputs and against
 * the service-side functions in service_crypto.h. GetPhoneNo is tested in four ways: known Base64
 * tokens, the same token for the same number and key, a token the service can read back, and an
 * output left alone on failure. DecryptFromService is tested for round trips with EncryptForClient
 * and for refusing damaged input. ClientIdDigest is tested against known hex digests. Keys come
 * from TestKeySet, set 0 unless a test needs a second, different key set.
 */
#include "core/crypto/client_crypto.h"

#include <cctype>
#include <string>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/test_keys.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "service/service_crypto.h"

namespace corvane {
namespace {

// Client keys of test set 0 with only the phone token key replaced, so a test can feed GetPhoneNo
// exact or malformed key lengths.
CryptoKeys KeysWithPhoneKey(const std::string& phone_key) {
  CryptoKeys keys = TestKeySet(0).ClientKeys();
  keys.phone_token_key = phone_key;
  return keys;
}

// Expected tokens computed independently with
//   printf '%s' TEXT | openssl enc -aes-128-ecb -K <hex of key> | base64
TEST(GetPhoneNoTest, KnownTokens) {
  static const struct {
    std::u16string phone;
    const char16_t* token;
  } kCases[] = {
      {u"", u"N3Ii4GGpJMWRzZwn6hY+1A=="},
      {u"01012345678", u"EIObFrfAKjgdWONu2Qw0ew=="},
      {u"010-1234-5678", u"w/H40uf187c3AsLNxXTyWw=="},
      // Longer than 57 bytes: Base64 stays on one line.
      {u"홍길동 010-9876-5432 서울특별시 강남구 테헤란로 123 4층",
       u"Ma7l4nlegZs9Y5rwA/MeZFvUYOqmXsBA2BUT5DCW+ckDxIARKrMkFebaScmI/"
       u"9Sr9RzSVN5"
       u"wtD6irMqLLmaDoagdSm0ixV4sOt+PWqmqt/s="},
  };
  // The expected tokens above were made with this 16-character key, so any other key changes every
  // one of them.
  CryptoKeys keys = KeysWithPhoneKey("0123456789abcdef");
  for (const auto& c : kCases) {
    Bstr token;
    EXPECT_EQ(GetPhoneNo(keys, Bstr(c.phone), &token), S_OK);
    EXPECT_EQ(token.str(), c.token) << ToUtf8(c.phone);
  }
}

TEST(GetPhoneNoTest, SameNumberSameTokenAndTheServiceReadsIt) {
  CryptoKeys keys = TestKeySet(0).ClientKeys();
  Bstr first, second, other;
  ASSERT_EQ(GetPhoneNo(keys, Bstr(u"010-2222-3333"), &first), S_OK);
  ASSERT_EQ(GetPhoneNo(keys, Bstr(u"010-2222-3333"), &second), S_OK);
  ASSERT_EQ(GetPhoneNo(keys, Bstr(u"010-2222-3334"), &other), S_OK);
  // Tokens carry no randomness: equal input under one key gives equal output, while changing only
  // the last digit must still change the token.
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);

  std::string phone;
  // The service reads the token with its own copy of the phone key and must recover the original
  // number as UTF-8; MakePhoneToken, given that number and the client key, must then rebuild the
  // very same token text.
  ASSERT_TRUE(ReadPhoneToken(TestKeySet(0).ServiceSide().phone_token_key,
                             ToUtf8(first.str()), &phone));
  EXPECT_EQ(phone, "010-2222-3333");
  std::string token;
  ASSERT_TRUE(MakePhoneToken(keys.phone_token_key, phone, &token));
  EXPECT_EQ(ToWide(token), first.str());

  // A different key gives a different token.
  Bstr with_other_key;
  // Test set 1 has a different phone key, so the same number must give a different token.
  ASSERT_EQ(GetPhoneNo(TestKeySet(1).ClientKeys(), Bstr(u"010-2222-3333"),
                       &with_other_key),
            S_OK);
  EXPECT_NE(with_other_key, first);
}

TEST(GetPhoneNoTest, FailureLeavesTheOutputUntouched) {
  // The first three keys are 0, 15 and 17 bytes long, while the 16-byte key works in KnownTokens;
  // the last case keeps a good key but passes a lone low surrogate, which has no UTF-8 form.
  static const struct {
    std::string key;
    std::u16string phone;
  } kCases[] = {
      {"", u"010"},
      {"0123456789abcde", u"010"},
      {"0123456789abcdef0", u"010"},
      {"0123456789abcdef", std::u16string(1, char16_t{0xDC00})},
  };
  for (const auto& c : kCases) {
    Bstr token(u"untouched");
    // Such failures return S_FALSE, not an error code, and the output must still hold its earlier
    // text.
    EXPECT_EQ(GetPhoneNo(KeysWithPhoneKey(c.key), Bstr(c.phone), &token),
              S_FALSE);
    EXPECT_EQ(token, Bstr(u"untouched"));
  }
  // A null output pointer is the case that gives E_POINTER instead.
  EXPECT_EQ(GetPhoneNo(TestKeySet(0).ClientKeys(), Bstr(u"010"), nullptr),
            E_POINTER);
}

TEST(DecryptFromServiceTest, RoundTripWithTheClientPublicKey) {
  // Ranges from empty text through Hangul and a four-byte UTF-8 emoji up to the OAEP limit: a
  // 256-byte modulus with SHA-1 leaves 256 - 2*20 - 2 = 214 plaintext bytes, so 215 bytes are
  // refused after the loop.
  static const std::string kTexts[] = {
      "",
      "홍길동",
      "06236",
      "서울특별시 강남구 테헤란로 123",
      "user@mail.corvane-demo.example",
      "emoji 😀",
      std::string(214, 'x'),  // the longest one OAEP block holds
  };
  const KeySet& set = TestKeySet(0);
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    std::string hex;
    ASSERT_TRUE(EncryptForClient(set.client_public_key_der, text, &hex));
    // 512 hex digits are the 256 bytes of one RSA block.
    EXPECT_EQ(hex.size(), 512u);
    std::u16string plain;
    ASSERT_TRUE(DecryptFromService(set.ClientKeys(), ToWide(hex), &plain));
    EXPECT_EQ(plain, ToWide(text));

    // Upper-case hex must decrypt to the same text.
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    std::u16string from_upper;
    ASSERT_TRUE(
        DecryptFromService(set.ClientKeys(), ToWide(upper), &from_upper));
    EXPECT_EQ(from_upper, plain);
  }
  std::string too_long;
  EXPECT_FALSE(EncryptForClient(set.client_public_key_der,
                                std::string(215, 'x'), &too_long));
}

TEST(DecryptFromServiceTest, FailuresLeaveTheOutputUntouched) {
  const KeySet& set = TestKeySet(0);
  std::string good;
  ASSERT_TRUE(EncryptForClient(set.client_public_key_der, "값", &good));
  std::string flipped = good;
  // Changing one hex digit inside the RSA block must make OAEP decoding fail.
  flipped[100] = flipped[100] == '0' ? '1' : '0';
  std::string not_utf8;
  // The RSA step accepts these bytes, so only the conversion of the decrypted bytes to text can
  // refuse them.
  ASSERT_TRUE(
      EncryptForClient(set.client_public_key_der, "\xC0\xAF", &not_utf8));

  CryptoKeys wrong_key = TestKeySet(1).ClientKeys();
  CryptoKeys broken_key = set.ClientKeys();
  // Cutting the private key DER to 100 bytes leaves it unparseable.
  broken_key.client_private_key_der.resize(100);

  // Every case must fail: "short" is 255 bytes and "long" 257 against the 256-byte block, and
  // "wrong key" uses set 1's private key on a cipher text made for set 0.
  static const struct {
    const char* what;
    bool use_wrong_key;
    bool use_broken_key;
    std::string hex;
  } kCases[] = {
      {"empty", false, false, ""},
      {"not hex", false, false, "not hex"},
      {"short", false, false, good.substr(0, 510)},
      {"long", false, false, good + "00"},
      {"flipped", false, false, flipped},
      {"not utf-8", false, false, not_utf8},
      {"wrong key", true, false, good},
      {"broken key", false, true, good},
  };
  for (const auto& c : kCases) {
    const CryptoKeys& keys = c.use_wrong_key    ? wrong_key
                             : c.use_broken_key ? broken_key
                                                : set.ClientKeys();
    // Pre-filled so the check below proves that a failure never writes the output.
    std::u16string plain = u"untouched";
    EXPECT_FALSE(DecryptFromService(keys, ToWide(c.hex), &plain)) << c.what;
    EXPECT_EQ(plain, u"untouched") << c.what;
  }
}

TEST(ClientIdDigestTest, KnownDigests) {
  static const struct {
    std::u16string id;
    const char16_t* digest;
  } kCases[] = {
      {u"",
       u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {u"abc",
       u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {u"5b0c2f5e-8d3a-4c1e-9f7b-2a6d4e8c1b3f",
       u"bcc485e7e2b03e02ef57f202167b22206f1599512264f51cc9f3d78e4708d65a"},
  };
  // Each digest is 64 lower-case hex digits; these ids are ASCII, so their bytes do not depend on
  // the code page.
  for (const auto& c : kCases) {
    EXPECT_EQ(ClientIdDigest(c.id), c.digest) << ToUtf8(c.id);
  }
  // The digest of a non-ASCII id is checked only under a UTF-8 system code page.
  if (SystemCodePage() == "UTF-8") {
    EXPECT_EQ(
        ClientIdDigest(u"홍길동"),
        u"9c6b9b1b1627f3120e0730c6d2cfa71040fd03747bde2755e8b5e4dbf2bee262");
  }
}

}  // namespace
}  // namespace corvane
