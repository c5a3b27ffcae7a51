#include "updater/bundle_check.h"

#include <cryptopp/sha.h>

#include "core/crypto/update_signature.h"

namespace corvane {
namespace {

class HashSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    hash.Update(reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                bytes.size());
    return true;
  }
  CryptoPP::SHA256 hash;
};

}  // namespace

std::string FileSha256Hex(Files& files, const std::string& path) {
  HashSink sink;
  if (!files.ReadFile(path, sink)) return {};
  CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
  sink.hash.Final(digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (CryptoPP::byte b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0f];
  }
  return hex;
}

BundleCheck CheckBundle(Files& files, const std::string& bundle_path,
                        const BundleSignature& signature,
                        std::string_view public_key_b64, RunRecord* run) {
  std::string message =
      UpdateSignatureMessage(signature.client_version, signature.sha256_hex);
  if (!VerifyUpdateSignature(public_key_b64, message,
                             signature.signature_b64)) {
    run->last_error = "bundle_signature_invalid";
    return BundleCheck::kSignatureInvalid;
  }
  std::string digest = FileSha256Hex(files, bundle_path);
  if (digest.empty() || digest != signature.sha256_hex) {
    run->last_error = "bundle_digest_mismatch";
    return BundleCheck::kDigestMismatch;
  }
  return BundleCheck::kValid;
}

}  // namespace corvane
