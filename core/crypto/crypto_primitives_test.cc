/*
 * Tests the hex, Base64, AES-ECB, SHA-256 and RSA helpers against fixed answers and malformed
 * input. Hex results are compared after a HexEncode round trip, so each expectation is written as
 * lower-case hex whatever the case or separators of the input.
 */
#include "core/crypto/crypto_primitives.h"

#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

// Shorthand so keys and blocks can be written as hex literals.
std::string Unhex(const char* hex) { return HexDecode(hex); }

TEST(CryptoPrimitivesTest, HexDecodeSkipsOtherCharactersAndAcceptsBothCases) {
  // Separators and any non-hex character are skipped, so only the digits 0, a, 0, b of "zz0aq0bz"
  // survive, giving 0a0b.
  static const struct {
    const char* hex;
    const char* bytes_hex;  // expected bytes, written as lower-case hex
  } kCases[] = {
      {"0a0b", "0a0b"},
      {"0A0B", "0a0b"},
      {"0a 0b\r\n", "0a0b"},
      {"0a:0b-ff", "0a0bff"},
      {"zz0aq0bz", "0a0b"},
      {"0a0", "0a"},  // the odd last digit is dropped
      {"", ""},
      {"xyz", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HexEncode(HexDecode(c.hex)), c.bytes_hex) << c.hex;
  }
  EXPECT_EQ(HexEncode("\x01\xAB\xff"), "01abff");
}

TEST(CryptoPrimitivesTest, Base64) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  // A 100-byte input gives 136 characters, long enough that a line-wrapping encoder would insert a
  // break; none is expected.
  EXPECT_EQ(Base64Encode(std::string(100, 'x')).find('\n'), std::string::npos);

  // Whitespace around the text is accepted, but whitespace inside it, short or excess padding,
  // data after padding and the URL-safe alphabet are all refused.
  static const struct {
    const char* text;
    bool ok;
    const char* bytes;
  } kCases[] = {
      {"Zg==", true, "f"},
      {"Zm8=", true, "fo"},
      {"Zm9v", true, "foo"},
      {" Zm9v\n", true, "foo"},
      {"", true, ""},
      {"Zg=", false, ""},
      {"Zm9v!", false, ""},
      {"Zm 9v", false, ""},
      {"Z===", false, ""},
      {"Zg=a", false, ""},
      {"Zm9v\nZm9v", false, ""},
      {"-_-_", false, ""},
  };
  for (const auto& c : kCases) {
    std::string bytes;
    EXPECT_EQ(Base64DecodeStrict(c.text, &bytes), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

// FIPS-197 appendix C.1: the first block of the padded cipher text is the
// known answer; the second is the full block of padding.
TEST(CryptoPrimitivesTest, AesEcbKnownAnswerAndPadding) {
  std::string key = Unhex("000102030405060708090a0b0c0d0e0f");
  std::string cipher;
  ASSERT_TRUE(
      AesEcbEncrypt(key, Unhex("00112233445566778899aabbccddeeff"), &cipher));
  ASSERT_EQ(cipher.size(), 32u);
  EXPECT_EQ(HexEncode(cipher.substr(0, 16)),
            "69c4e0d86a7b0430d8cdb78070b4c55a");

  // Computed independently (openssl enc -aes-128-ecb).
  ASSERT_TRUE(AesEcbEncrypt(key,
                            "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC"
                            "\x84\xB8\xEC\x9A\x94",
                            &cipher));
  // The fifteen plain text bytes pad to a single 16-byte block, so the whole cipher text is one
  // block.
  EXPECT_EQ(HexEncode(cipher), "1f7ea1dae816508666b5436213ec1cf6");

  std::string plain;
  // A key that is not 16 bytes is refused, as is cipher text that is empty or not a whole number
  // of blocks.
  EXPECT_FALSE(AesEcbEncrypt("short", "x", &cipher));
  EXPECT_FALSE(AesEcbDecrypt(key, "", &plain));
  EXPECT_FALSE(AesEcbDecrypt(key, std::string(15, 'a'), &plain));
}

TEST(CryptoPrimitivesTest, Sha256KnownAnswers) {
  EXPECT_EQ(HexEncode(Sha256("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(HexEncode(Sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Each helper must return false rather than throw for empty input, truncated headers, a
// zero-filled buffer the length of a real public key, and plain text; 256 bytes matches a 2048-bit
// modulus.
TEST(CryptoPrimitivesTest, MalformedKeysAreRefusedNotThrown) {
  static const std::string kGarbage[] = {
      "", "\x30", std::string("\x30\x82\x01\x0a", 4), std::string(268, '\0'),
      "not a key at all"};
  for (const std::string& der : kGarbage) {
    std::string out;
    EXPECT_FALSE(IsRsaPublicKeyPkcs1(der));
    EXPECT_FALSE(IsRsaPrivateKeyPkcs8(der));
    EXPECT_FALSE(RsaOaepEncrypt(der, "x", &out));
    EXPECT_FALSE(RsaOaepDecrypt(der, std::string(256, 'a'), &out));
    EXPECT_FALSE(RsaPublicOfPrivate(der, &out));
  }
}

}  // namespace
}  // namespace corvane
