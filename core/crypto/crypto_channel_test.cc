/*
 * Tests CryptoChannel built on test key set 0. The checks cover the state before InitCrypto, the
 * 517-character seed layout, unwrapping the seed with the service private key, and a fresh key on
 * each init. They also cover AES round trips and their cipher lengths, hex read in either case,
 * refusal of malformed or badly padded cipher text, and interoperation with the service-side
 * UnwrapSeed, ChannelEncrypt and ChannelDecrypt. Separate tests build channels on unusable service
 * keys and check WrapChannelKey directly against RsaOaepDecrypt.
 */
#include "core/crypto/crypto_channel.h"

#include <cctype>
#include <set>
#include <string>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/test_keys.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "service/service_crypto.h"

namespace corvane {
namespace {

// Hex of the raw key bytes, the same text WrapChannelKey encrypts.
std::string KeyHex(const ChannelKey& key) {
  return HexEncode(
      std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

// Also true for an empty text; upper-case digits count as failures.
bool IsLowerHex(std::u16string_view text) {
  for (char16_t c : text) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

class CryptoChannelTest : public ::testing::Test {
 protected:
  CryptoChannelTest() : channel_(TestKeySet(0).ClientKeys()) {}

  // The helpers fail the test on any status other than S_OK. Encrypt and Decrypt pre-fill their
  // output with non-null text, so a null result proves the call wrote it.
  Bstr Init() {
    Bstr seed;
    EXPECT_EQ(channel_.InitCrypto(&seed), S_OK);
    return seed;
  }
  Bstr Encrypt(const Bstr& plain) {
    Bstr cipher(u"stale");
    EXPECT_EQ(channel_.EncryptText(plain, &cipher), S_OK);
    return cipher;
  }
  Bstr Decrypt(const Bstr& cipher) {
    Bstr plain(u"stale");
    EXPECT_EQ(channel_.DecryptText(cipher, &plain), S_OK);
    return plain;
  }
  // Dereferences the optional key, so call it only after an Init that produced a key.
  ChannelKey Key() const { return *channel_.key_for_testing(); }

  CryptoChannel channel_;
};

TEST_F(CryptoChannelTest, NothingWorksBeforeInitCrypto) {
  EXPECT_FALSE(channel_.has_key());
  EXPECT_TRUE(Encrypt(Bstr(u"text")).is_null());
  // 32 hex digits are one well-formed block, so the null result comes from the missing key, not
  // from the length.
  EXPECT_TRUE(Decrypt(Bstr(u"00112233445566778899aabbccddeeff")).is_null());
}

TEST_F(CryptoChannelTest, NullOutputPointersGiveEPointer) {
  EXPECT_EQ(channel_.InitCrypto(nullptr), E_POINTER);
  // InitCrypto refuses a null pointer before it clears or creates a key.
  EXPECT_FALSE(channel_.has_key());
  Init();
  EXPECT_EQ(channel_.EncryptText(Bstr(u"x"), nullptr), E_POINTER);
  EXPECT_EQ(channel_.DecryptText(Bstr(u"00"), nullptr), E_POINTER);
}

TEST_F(CryptoChannelTest, SeedTextShapeAndWrappedKey) {
  Bstr seed = Init();
  ASSERT_FALSE(seed.is_null());
  const std::u16string& text = seed.str();
  // 517 = 4 prefix symbols + 1 space + 512 hex digits of a 256-byte RSA block.
  ASSERT_EQ(text.size(), 517u);
  EXPECT_EQ(text[4], u' ');
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(kSeedAlphabet.find(static_cast<char>(text[i])),
              std::string_view::npos);
  }
  EXPECT_TRUE(IsLowerHex(std::u16string_view(text).substr(5)));

  // The service's side: the 512 hex digits decrypt with the service's
  // private key to the channel key's 32 lower-case hex digits.
  std::string wrapped = HexDecode(ToUtf8(text.substr(5)));
  ASSERT_EQ(wrapped.size(), 256u);
  std::string key_hex;
  ASSERT_TRUE(
      RsaOaepDecrypt(TestKeySet(0).service_private_key_der, wrapped, &key_hex));
  EXPECT_EQ(key_hex, KeyHex(Key()));

  ChannelKey unwrapped;
  ASSERT_TRUE(UnwrapSeed(TestKeySet(0).service_private_key_der, ToUtf8(text),
                         &unwrapped));
  EXPECT_EQ(unwrapped, Key());
  EXPECT_FALSE(UnwrapSeed(TestKeySet(1).service_private_key_der, ToUtf8(text),
                          &unwrapped));
}

TEST_F(CryptoChannelTest, SeedAlphabetIsLettersDigitsAndTwoMore) {
  // 64 distinct symbols, two of them not alphanumeric; with exactly 64, byte % 64 in InitCrypto
  // picks each symbol equally often.
  std::set<char> symbols(kSeedAlphabet.begin(), kSeedAlphabet.end());
  EXPECT_EQ(kSeedAlphabet.size(), 64u);
  EXPECT_EQ(symbols.size(), 64u);
  int others = 0;
  for (char c : symbols) {
    if (!std::isalnum(static_cast<unsigned char>(c))) ++others;
  }
  EXPECT_EQ(others, 2);
}

TEST_F(CryptoChannelTest, EachInitMakesANewKeyAndPrefix) {
  std::set<std::u16string> prefixes;
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    Bstr seed = Init();
    prefixes.insert(seed.str().substr(0, 4));
    keys.insert(KeyHex(Key()));
  }
  EXPECT_EQ(keys.size(), 20u);
  // All 20 keys must differ. The 4-symbol prefixes have 64^4 = 16,777,216 values, so a few repeats
  // among 20 are allowed but more than four would be suspect.
  EXPECT_GT(prefixes.size(), 15u);
}

TEST_F(CryptoChannelTest, RoundTrips) {
  // The embedded NUL case is built with an explicit length so the NUL stays in the text; the 500
  // Hangul syllables make 1500 UTF-8 bytes.
  static const std::u16string kTexts[] = {
      u"",
      u"a",
      u"hello world",
      u"123456789012345",    // 15 bytes: one block
      u"1234567890123456",   // 16 bytes: a full block of padding follows
      u"12345678901234567",  // 17 bytes: two blocks
      u"홍길동",
      u"서울특별시 강남구 테헤란로 123, 4층",
      u"emoji 😀👍🏽 and 한글",
      std::u16string(u"nul\0inside", 10),
      std::u16string(500, u'가'),
  };
  Init();
  for (const std::u16string& text : kTexts) {
    SCOPED_TRACE(ToUtf8(text));
    Bstr cipher = Encrypt(Bstr(text));
    ASSERT_FALSE(cipher.is_null());
    EXPECT_TRUE(IsLowerHex(cipher.str()));
    size_t utf8_size = ToUtf8(text).size();
    // PKCS #7 always adds 1 to 16 bytes, so n UTF-8 bytes give 16 * (n / 16 + 1) cipher bytes,
    // twice that in hex digits. For example, 15 bytes give 32 digits, 16 and 17 bytes give 64, and
    // 1500 bytes give 3008.
    EXPECT_EQ(cipher.length(), 32 * (utf8_size / 16 + 1));
    Bstr plain = Decrypt(cipher);
    ASSERT_FALSE(plain.is_null());
    EXPECT_EQ(plain.str(), text);
  }
}

TEST_F(CryptoChannelTest, EmptyAndNullTextEncryptToOneBlock) {
  Init();
  Bstr from_empty = Encrypt(Bstr(u""));
  EXPECT_EQ(from_empty.length(), 32u);
  EXPECT_EQ(Encrypt(Bstr::Null()), from_empty);  // ECB: same key, same text
  EXPECT_EQ(Decrypt(from_empty), Bstr(u""));
}

TEST_F(CryptoChannelTest, HexIsReadInEitherCaseAndAroundOtherCharacters) {
  Init();
  std::u16string cipher = Encrypt(Bstr(u"서울")).str();
  std::u16string upper = cipher;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  std::u16string spaced;
  for (size_t i = 0; i < cipher.size(); i += 2) {
    // Each byte's two digits followed by a space and a newline, which HexDecode skips.
    spaced += cipher.substr(i, 2) + u" \n";
  }
  EXPECT_EQ(Decrypt(Bstr(upper)), Bstr(u"서울"));
  EXPECT_EQ(Decrypt(Bstr(spaced)), Bstr(u"서울"));
}

TEST_F(CryptoChannelTest, SecondInitCryptoInvalidatesOldCipherTexts) {
  Init();
  Bstr old_cipher = Encrypt(Bstr(u"비밀번호 1234"));
  Init();
  // Decrypting under the new key scrambles the blocks, and the padding or UTF-8 checks must refuse
  // the result.
  EXPECT_TRUE(Decrypt(old_cipher).is_null());
}

TEST_F(CryptoChannelTest, MalformedCipherTextsGiveNull) {
  Init();
  const ChannelKey key = Key();
  // One block whose last byte is not valid PKCS #7 padding, made by
  // encrypting two blocks and keeping the first.
  auto first_block_of = [&](const std::string& plain32) {
    std::string hex;
    EXPECT_TRUE(ChannelEncrypt(key, plain32, &hex));
    return ToWide(hex.substr(0, 32));
  };
  std::u16string good = Encrypt(Bstr(u"0123456789abcdef")).str();
  // 15, 17 and 33 bytes are not block multiples. good holds two blocks for 16 bytes of text, so
  // its first block alone ends in 'f' (0x66), far above 16. The four built blocks end in 0x00; in
  // 0x11 (17); in 0x02 preceded by 0x01; and in 0x04 with a 0x03 among the last four.
  const std::u16string kCases[] = {
      u"",
      u"zz not hex at all",
      good.substr(0, 30),  // 15 bytes
      good.substr(0, 34),  // 17 bytes
      good + u"00",        // 33 bytes
      good.substr(0, 32),  // last byte 'f': bad padding
      first_block_of(std::string("aaaaaaaaaaaaaaa\x00", 16) + "x"),
      first_block_of(std::string("aaaaaaaaaaaaaaa\x11", 16) + "x"),
      first_block_of(std::string("aaaaaaaaaaaaaa\x01\x02", 16) + "x"),
      first_block_of(std::string("aaaaaaaaaaaa\x04\x04\x03\x04", 16) + "x"),
  };
  for (const std::u16string& cipher : kCases) {
    EXPECT_TRUE(Decrypt(Bstr(cipher)).is_null()) << ToUtf8(cipher);
  }
  // Well padded, but the bytes are not UTF-8.
  std::string not_utf8;
  // ChannelEncrypt pads correctly, so only the UTF-8 check can refuse this.
  ASSERT_TRUE(ChannelEncrypt(key, "\xFF\xFE\x80", &not_utf8));
  EXPECT_TRUE(Decrypt(Bstr(ToWide(not_utf8))).is_null());
}

TEST_F(CryptoChannelTest, UnpairedSurrogateIsNotEncrypted) {
  Init();
  // A lone high surrogate has no UTF-8 form, so nothing is encrypted and the result is null.
  EXPECT_TRUE(Encrypt(Bstr(std::u16string(1, char16_t{0xD800}))).is_null());
}

TEST_F(CryptoChannelTest, InteroperatesWithTheServiceSide) {
  Bstr seed = Init();
  ChannelKey service_key;
  // The service recovers the key from the seed; texts must then cross in both directions.
  ASSERT_TRUE(UnwrapSeed(TestKeySet(0).service_private_key_der,
                         ToUtf8(seed.str()), &service_key));

  std::string from_service;
  ASSERT_TRUE(ChannelEncrypt(service_key, "아이디 user01", &from_service));
  EXPECT_EQ(Decrypt(Bstr(ToWide(from_service))), Bstr(u"아이디 user01"));

  std::string to_service;
  ASSERT_TRUE(ChannelDecrypt(service_key, ToUtf8(Encrypt(Bstr(u"비번")).str()),
                             &to_service));
  EXPECT_EQ(to_service, ToUtf8(u"비번"));
}

TEST(CryptoChannelBadKeyTest, UnusableServiceKeyGivesNullSeedAndNoKey) {
  // The private key has the wrong DER form, and the public key with one extra byte fails the check
  // for bytes after the key.
  static const std::string kBadKeys[] = {
      "", "garbage", TestKeySet(0).service_private_key_der,
      TestKeySet(0).service_public_key_der + "x"};
  for (const std::string& der : kBadKeys) {
    CryptoChannel channel(der);
    Bstr seed(u"stale");
    EXPECT_EQ(channel.InitCrypto(&seed), S_OK);
    EXPECT_TRUE(seed.is_null());
    EXPECT_FALSE(channel.has_key());
    Bstr cipher(u"stale");
    EXPECT_EQ(channel.EncryptText(Bstr(u"x"), &cipher), S_OK);
    EXPECT_TRUE(cipher.is_null());
  }
}

TEST(WrapChannelKeyTest, WrapsTheHexDigitsOfTheKey) {
  ChannelKey key{};
  // Byte i is 17 * i, e.g. 1 gives 0x11 and 15 gives 0xff, which yields the expected hex text
  // below.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 17);
  std::string wrapped;
  ASSERT_TRUE(
      WrapChannelKey(TestKeySet(1).service_public_key_der, key, &wrapped));
  ASSERT_EQ(wrapped.size(), 512u);
  std::string plain;
  ASSERT_TRUE(RsaOaepDecrypt(TestKeySet(1).service_private_key_der,
                             HexDecode(wrapped), &plain));
  EXPECT_EQ(plain, "00112233445566778899aabbccddeeff");
  // OAEP padding is random: the same key wraps differently each time.
  std::string again;
  ASSERT_TRUE(
      WrapChannelKey(TestKeySet(1).service_public_key_der, key, &again));
  EXPECT_NE(wrapped, again);
}

}  // namespace
}  // namespace corvane
