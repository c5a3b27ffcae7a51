// Checking a version reply and its downloaded bundle before anything is
// installed or started.
//
// The version reply carries an Ed25519 signature, made with the service's
// update signing key, over every value that decides what the run does
// (core/crypto/update_signature.h): the product and channel (which the
// updater takes from its own settings, never from the reply), the version,
// the bundle's SHA-256, size, kind and name, forcedUpdate and an expiry
// time. The bundle is accepted only when that signature verifies with the
// configured public key, the offer has not expired and the downloaded file
// is exactly the signed one.
//
// Free functions; used on the dialog thread (CheckBundle reads the whole
// bundle).
#ifndef UPDATER_BUNDLE_CHECK_H_
#define UPDATER_BUNDLE_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/crypto/update_signature.h"
#include "platform/api/files.h"
#include "updater/install_view.h"
#include "updater/version_reply.h"

namespace corvane {

// What the updater's settings add to a reply's check.
struct UpdateTrust {
  std::string public_key_b64;  // empty: every offer is refused
  std::string product;
  std::string channel;
};

enum class BundleCheck {
  kValid,
  kSignatureInvalid,  // missing, malformed or wrong signature, or no key
  kExpired,           // validly signed, but past its expiry time
  kDigestMismatch,    // the file is not the signed one (or unreadable)
};

// The offer a reply stands for under trust; nullopt when the reply's size
// or expiry is not a plain decimal number.
std::optional<UpdateOffer> OfferOfReply(const VersionReply& reply,
                                        const UpdateTrust& trust);

// Checks the reply's signature and expiry against now_unix (seconds). On a
// refusal sets run->last_error to "bundle_signature_invalid" or
// "update_offer_expired".
BundleCheck CheckReply(const VersionReply& reply, const UpdateTrust& trust,
                       int64_t now_unix, RunRecord* run);

// CheckReply, then the file at bundle_path: its size and digest must be
// the signed ones, else last_error "bundle_digest_mismatch".
BundleCheck CheckBundle(Files& files, const std::string& bundle_path,
                        const VersionReply& reply, const UpdateTrust& trust,
                        int64_t now_unix, RunRecord* run);

// Lower-case hex SHA-256 of the file at path; empty when it cannot be read.
std::string FileSha256Hex(Files& files, const std::string& path);

}  // namespace corvane

#endif  // UPDATER_BUNDLE_CHECK_H_
