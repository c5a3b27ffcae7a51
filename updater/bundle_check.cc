/*
 * Decides whether a version reply and its downloaded bundle may be used. OfferOfReply builds the
 * signed UpdateOffer from the reply's text plus the product and channel in UpdateTrust. CheckReply
 * verifies the signature over that offer and then its expiry. CheckBundle, only after the reply
 * passes, streams the file once through HashSink to compare digest and byte count. Each refusal
 * writes its reason into run->last_error.
 */
#include "updater/bundle_check.h"

#include <cryptopp/sha.h>

#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Feeds each chunk into a running SHA-256 and adds its length to size, so one read of the file
// gives both the digest and the byte count.
class HashSink : public ByteSink {
 public:
  bool Write(std::string_view bytes) override {
    hash.Update(reinterpret_cast<const CryptoPP::byte*>(bytes.data()),
                bytes.size());
    size += bytes.size();
    return true;
  }
  CryptoPP::SHA256 hash;
  uint64_t size = 0;
};

// A plain decimal number of at most 18 digits (no sign, no space).
std::optional<int64_t> DecimalOf(std::string_view text) {
  // Eighteen digits keep the value below 10^18, under the int64_t maximum, so the loop cannot
  // overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Reads the file through *sink; its lower-case hex digest, empty when the
// file cannot be read.
std::string ReadDigest(Files& files, const std::string& path, HashSink* sink) {
  // On a failed read the hash is never finalised and the caller gets an empty string, which no
  // real digest equals.
  if (!files.ReadFile(path, *sink)) return {};
  CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
  sink->hash.Final(digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (CryptoPP::byte b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0f];
  }
  return hex;
}

}  // namespace

std::string FileSha256Hex(Files& files, const std::string& path) {
  HashSink sink;
  return ReadDigest(files, path, &sink);
}

std::optional<UpdateOffer> OfferOfReply(const VersionReply& reply,
                                        const UpdateTrust& trust) {
  std::optional<int64_t> size = DecimalOf(reply.bundle_size);
  std::optional<int64_t> expires = DecimalOf(reply.expires);
  if (!size || !expires) return std::nullopt;
  UpdateOffer offer;
  // Product and channel come from the updater's settings, so a reply signed for another product or
  // channel yields a different message and fails verification.
  offer.product = trust.product;
  offer.channel = trust.channel;
  offer.client_version = reply.server_version;
  offer.sha256_hex = reply.sha256;
  offer.size = static_cast<uint64_t>(*size);
  offer.kind = reply.bundle_kind;
  offer.name = ToUtf8(reply.bundle_name);
  offer.forced_update = reply.forced_update;
  offer.expires = *expires;
  return offer;
}

BundleCheck CheckReply(const VersionReply& reply, const UpdateTrust& trust,
                       int64_t now_unix, RunRecord* run) {
  std::optional<UpdateOffer> offer = OfferOfReply(reply, trust);
  const std::string message =
      offer ? UpdateSignatureMessage(*offer) : std::string();
  // An unparsable size or expiry leaves offer and message empty and is refused as a bad signature;
  // past this test offer therefore holds a value.
  if (message.empty() ||
      !VerifyUpdateSignature(trust.public_key_b64, message, reply.signature)) {
    run->last_error = "bundle_signature_invalid";
    return BundleCheck::kSignatureInvalid;
  }
  // Expiry is exclusive: with expires 1060, now 1059 passes and now 1060 is refused.
  if (now_unix >= offer->expires) {
    run->last_error = "update_offer_expired";
    return BundleCheck::kExpired;
  }
  return BundleCheck::kValid;
}

BundleCheck CheckBundle(Files& files, const std::string& bundle_path,
                        const VersionReply& reply, const UpdateTrust& trust,
                        int64_t now_unix, RunRecord* run) {
  BundleCheck check = CheckReply(reply, trust, now_unix, run);
  if (check != BundleCheck::kValid) return check;
  HashSink sink;
  const std::string digest = ReadDigest(files, bundle_path, &sink);
  // Exact text comparison, so the signed sha256 must be lower-case hex; OfferOfReply cannot be
  // empty here because CheckReply passed.
  if (digest.empty() || digest != reply.sha256 ||
      sink.size != OfferOfReply(reply, trust)->size) {
    run->last_error = "bundle_digest_mismatch";
    return BundleCheck::kDigestMismatch;
  }
  return BundleCheck::kValid;
}

}  // namespace corvane
