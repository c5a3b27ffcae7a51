// Checking a downloaded bundle before anything is installed or started.
//
// The version reply names the bundle's SHA-256 (lower-case hex) and an
// Ed25519 signature over clientVersion + "\n" + that hex text, made with
// the service's update signing key. The bundle is accepted only when the
// signature verifies with the configured public key and the downloaded
// file's digest equals the signed one.
//
// Free function; used on the dialog thread (it reads the whole bundle).
#ifndef UPDATER_BUNDLE_CHECK_H_
#define UPDATER_BUNDLE_CHECK_H_

#include <string>
#include <string_view>

#include "platform/api/files.h"
#include "updater/install_view.h"

namespace corvane {

struct BundleSignature {
  std::string client_version;  // reply key "clientVersion:"
  std::string sha256_hex;      // reply key "sha256:"
  std::string signature_b64;   // reply key "signature:"
};

enum class BundleCheck {
  kValid,
  kSignatureInvalid,  // missing, malformed or wrong signature, or no key
  kDigestMismatch,    // the file is not the signed one (or unreadable)
};

// Checks the file at bundle_path. On a refusal sets run->last_error to
// "bundle_signature_invalid" or "bundle_digest_mismatch".
BundleCheck CheckBundle(Files& files, const std::string& bundle_path,
                        const BundleSignature& signature,
                        std::string_view public_key_b64, RunRecord* run);

// Lower-case hex SHA-256 of the file at path; empty when it cannot be read.
std::string FileSha256Hex(Files& files, const std::string& path);

}  // namespace corvane

#endif  // UPDATER_BUNDLE_CHECK_H_
