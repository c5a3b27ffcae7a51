/*
 * Exercises bundle_check against an in-memory file system and a key derived from a fixed test
 * seed. SetUp stores a 12-byte bundle and derives the public key. Signed() builds a reply whose
 * size, digest and expiry match that file and signs it for the fixture's product and channel. Each
 * test then alters one input and checks the BundleCheck and last_error that result.
 */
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
// A fixed clock value passed as now_unix; Signed() sets the expiry 60 seconds after it.
constexpr int64_t kNow = 1800000000;

class BundleCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UpdatePublicKeyOfSeed(kSeed, &trust_.public_key_b64));
    trust_.product = "corvane";
    trust_.channel = "stable";
    // "bundle bytes" is 12 bytes long, which is why Signed() sets bundle_size to "12".
    files_.AddFile(kBundle, "bundle bytes");
    // The digest comes from the code under test; DigestOfAKnownFile checks FileSha256Hex
    // separately against the known digest of zero bytes.
    digest_ = FileSha256Hex(files_, kBundle);
    ASSERT_EQ(digest_.size(), 64u);
  }

  // A reply for the test bundle, signed for the test's product and channel.
  VersionReply Signed() {
    VersionReply reply;
    reply.server_version = "1.3.9.0";
    reply.sha256 = digest_;
    reply.bundle_size = "12";
    reply.bundle_kind = "archive";
    reply.bundle_name = u"bundle.zip";
    reply.forced_update = false;
    reply.expires = std::to_string(kNow + 60);
    // Signs after every field is set, so any later change must break the signature.
    Sign(&reply, trust_);
    return reply;
  }
  static void Sign(VersionReply* reply, const UpdateTrust& trust) {
    // OfferOfReply is dereferenced directly, so Sign may only be given replies whose size and
    // expiry parse.
    EXPECT_TRUE(SignUpdate(kSeed,
                           UpdateSignatureMessage(*OfferOfReply(*reply, trust)),
                           &reply->signature));
  }

  MemoryFiles files_;
  UpdateTrust trust_;
  std::string digest_;
  RunRecord run_;
};

TEST_F(BundleCheckTest, DigestOfAKnownFile) {
  files_.AddFile("/tmp/empty", "");
  EXPECT_EQ(FileSha256Hex(files_, "/tmp/empty"), kEmptySha256);
  EXPECT_EQ(FileSha256Hex(files_, "/tmp/missing"), "");
}

TEST_F(BundleCheckTest, TheSignedReplyPasses) {
  VersionReply good = Signed();
  EXPECT_EQ(CheckBundle(files_, kBundle, good, trust_, kNow, &run_),
            BundleCheck::kValid);
  // A run that refused nothing leaves last_error at "no", which shows CheckBundle wrote no reason.
  EXPECT_EQ(run_.last_error, "no");
}

// Each value the signature covers, changed after signing, is refused: a
// reply cannot be mixed from two offers.
TEST_F(BundleCheckTest, EachSignedFieldChangedIsRefused) {
  static const struct {
    const char* what;
    void (*change)(VersionReply*, UpdateTrust*);
  } kChanges[] = {
      {"version",
       [](VersionReply* r, UpdateTrust*) { r->server_version = "1.4.0.0"; }},
      {"sha256",
       [](VersionReply* r, UpdateTrust*) { r->sha256 = kEmptySha256; }},
      {"size", [](VersionReply* r, UpdateTrust*) { r->bundle_size = "13"; }},
      {"kind",
       [](VersionReply* r, UpdateTrust*) { r->bundle_kind = "program"; }},
      {"name",
       [](VersionReply* r, UpdateTrust*) { r->bundle_name = u"other.zip"; }},
      {"forced",
       [](VersionReply* r, UpdateTrust*) { r->forced_update = true; }},
      {"expires",
       [](VersionReply* r, UpdateTrust*) {
         // Any field change makes CheckReply fail first, so even a new digest gives
         // kSignatureInvalid, never kDigestMismatch.
         r->expires = std::to_string(kNow + 3600);
       }},
      {"product", [](VersionReply*, UpdateTrust* t) { t->product = "other"; }},
      {"channel", [](VersionReply*, UpdateTrust* t) { t->channel = "beta"; }},
      {"no key", [](VersionReply*, UpdateTrust* t) { t->public_key_b64 = ""; }},
      {"no signature",
       [](VersionReply* r, UpdateTrust*) { r->signature.clear(); }},
      {"garbage signature",
       [](VersionReply* r, UpdateTrust*) {
         // Not valid base64 at all, so the signature cannot even be decoded and the reply counts
         // as unsigned.
         r->signature = "not base64 at all!";
       }},
      {"size not a number",
       [](VersionReply* r, UpdateTrust*) { r->bundle_size = "12 "; }},
      {"expiry missing",
       [](VersionReply* r, UpdateTrust*) { r->expires.clear(); }},
  };
  for (const auto& c : kChanges) {
    VersionReply reply = Signed();
    // A fresh reply and trust per case, so one change never leaks into the next.
    UpdateTrust trust = trust_;
    c.change(&reply, &trust);
    RunRecord run;
    EXPECT_EQ(CheckBundle(files_, kBundle, reply, trust, kNow, &run),
              BundleCheck::kSignatureInvalid)
        << c.what;
    EXPECT_EQ(run.last_error, "bundle_signature_invalid") << c.what;
  }
}

TEST_F(BundleCheckTest, AnExpiredOfferIsRefusedWithItsOwnText) {
  VersionReply good = Signed();
  static const struct {
    int64_t now;
    BundleCheck check;
  } kCases[] = {
      {kNow, BundleCheck::kValid},
      {kNow + 59, BundleCheck::kValid},
      {kNow + 60, BundleCheck::kExpired},
      {kNow + 86400, BundleCheck::kExpired},
  };
  for (const auto& c : kCases) {
    RunRecord run;
    EXPECT_EQ(CheckReply(good, trust_, c.now, &run), c.check) << c.now;
    EXPECT_EQ(run.last_error,
              c.check == BundleCheck::kValid ? "no" : "update_offer_expired");
  }
}

TEST_F(BundleCheckTest, AChangedShortOrMissingFileIsRefused) {
  VersionReply good = Signed();
  VersionReply other_file = good;
  other_file.sha256 = kEmptySha256;
  // Re-signed, so signature and expiry pass and only the file comparison can refuse it.
  Sign(&other_file, trust_);
  EXPECT_EQ(CheckBundle(files_, kBundle, other_file, trust_, kNow, &run_),
            BundleCheck::kDigestMismatch);
  EXPECT_EQ(run_.last_error, "bundle_digest_mismatch");

  // New content changes both the digest and the size.
  files_.AddFile(kBundle, "bundle bytes, changed");
  EXPECT_EQ(CheckBundle(files_, kBundle, good, trust_, kNow, &run_),
            BundleCheck::kDigestMismatch);
  // A missing file gives an empty digest, refused as a mismatch and not as a bad reply.
  files_.Remove(kBundle);
  EXPECT_EQ(CheckBundle(files_, kBundle, good, trust_, kNow, &run_),
            BundleCheck::kDigestMismatch);
}

}  // namespace
}  // namespace corvane
