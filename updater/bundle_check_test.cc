#include "updater/bundle_check.h"

#include "core/crypto/update_signature.h"
#include "gtest/gtest.h"
#include "platform/memory/files/memory_files.h"

namespace corvane {
namespace {

// A fixed 32-byte seed made up for this test.
constexpr char kSeed[] = "QnVuZGxlQ2hlY2tUZXN0U2VlZC1tYWRlLXVwLTAwMDE=";
constexpr char kBundle[] = "/tmp/KYX1/bundle.zip";
constexpr char kEmptySha256[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

class BundleCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UpdatePublicKeyOfSeed(kSeed, &public_key_));
    files_.AddFile(kBundle, "bundle bytes");
    digest_ = FileSha256Hex(files_, kBundle);
    ASSERT_EQ(digest_.size(), 64u);
  }

  BundleSignature Signed(const std::string& version, const std::string& hex) {
    BundleSignature signature{version, hex, ""};
    EXPECT_TRUE(SignUpdate(kSeed, UpdateSignatureMessage(version, hex),
                           &signature.signature_b64));
    return signature;
  }

  MemoryFiles files_;
  std::string public_key_;
  std::string digest_;
  RunRecord run_;
};

TEST_F(BundleCheckTest, DigestOfAKnownFile) {
  files_.AddFile("/tmp/empty", "");
  EXPECT_EQ(FileSha256Hex(files_, "/tmp/empty"), kEmptySha256);
  EXPECT_EQ(FileSha256Hex(files_, "/tmp/missing"), "");
}

TEST_F(BundleCheckTest, OnlyTheSignedFileUnderTheRightKeyPasses) {
  BundleSignature good = Signed("1.3.9.0", digest_);
  BundleSignature other_version = good;
  other_version.client_version = "1.4.0.0";
  BundleSignature no_signature = good;
  no_signature.signature_b64.clear();
  BundleSignature garbage = good;
  garbage.signature_b64 = "not base64 at all!";
  BundleSignature other_file = Signed("1.3.9.0", kEmptySha256);
  BundleSignature upper_hex = Signed("1.3.9.0", "");
  for (char c : digest_) upper_hex.sha256_hex += static_cast<char>(toupper(c));
  upper_hex = Signed("1.3.9.0", upper_hex.sha256_hex);

  static const struct {
    const BundleSignature* signature;
    bool use_key;
    BundleCheck check;
    const char* last_error;
  } kCases[] = {
      {&good, true, BundleCheck::kValid, "no"},
      {&good, false, BundleCheck::kSignatureInvalid,
       "bundle_signature_invalid"},
      {&other_version, true, BundleCheck::kSignatureInvalid,
       "bundle_signature_invalid"},
      {&no_signature, true, BundleCheck::kSignatureInvalid,
       "bundle_signature_invalid"},
      {&garbage, true, BundleCheck::kSignatureInvalid,
       "bundle_signature_invalid"},
      {&other_file, true, BundleCheck::kDigestMismatch,
       "bundle_digest_mismatch"},
      {&upper_hex, true, BundleCheck::kDigestMismatch,
       "bundle_digest_mismatch"},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    RunRecord run;
    EXPECT_EQ(CheckBundle(files_, kBundle, *kCases[i].signature,
                          kCases[i].use_key ? public_key_ : "", &run),
              kCases[i].check)
        << i;
    EXPECT_EQ(run.last_error, kCases[i].last_error) << i;
  }
}

TEST_F(BundleCheckTest, AChangedOrMissingFileIsRefused) {
  BundleSignature good = Signed("1.3.9.0", digest_);
  files_.AddFile(kBundle, "bundle bytes, changed");
  EXPECT_EQ(CheckBundle(files_, kBundle, good, public_key_, &run_),
            BundleCheck::kDigestMismatch);
  files_.Remove(kBundle);
  EXPECT_EQ(CheckBundle(files_, kBundle, good, public_key_, &run_),
            BundleCheck::kDigestMismatch);
}

}  // namespace
}  // namespace corvane
