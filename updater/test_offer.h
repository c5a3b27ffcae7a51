// Test support: version replies signed the way the service signs them.
//
// Header-only; used by the updater's run tests, the renovo program tests
// and the update end-to-end test. Any thread.
#ifndef UPDATER_TEST_OFFER_H_
#define UPDATER_TEST_OFFER_H_

#include <cstdint>
#include <string>

#include "core/crypto/crypto_primitives.h"
#include "core/crypto/update_signature.h"

namespace corvane {

// Far enough ahead for any test run (2100-01-01).
inline constexpr int64_t kTestOfferExpires = 4102444800;

// An offer of `bundle` (its bytes) as `version`, with the defaults the
// updater follows; fields can be changed before signing.
inline UpdateOffer TestOffer(const std::string& version,
                             const std::string& bundle,
                             const std::string& name = "b.zip",
                             const std::string& kind = kUpdateKindArchive,
                             bool forced = false) {
  UpdateOffer offer;
  offer.product = kDefaultUpdateProduct;
  offer.channel = kDefaultUpdateChannel;
  offer.client_version = version;
  offer.sha256_hex = HexEncode(Sha256(bundle));
  offer.size = bundle.size();
  offer.kind = kind;
  offer.name = name;
  offer.forced_update = forced;
  offer.expires = kTestOfferExpires;
  return offer;
}

// The reply members ("name":…,"clientVersion":…, … "signature":…, no
// braces) of offer, signed with signing_seed_b64 (empty: no signature).
// signed_as: when given, the signature is over that offer instead (a reply
// changed after signing).
inline std::string SignedOfferMembers(const UpdateOffer& offer,
                                      const std::string& signing_seed_b64,
                                      const UpdateOffer* signed_as = nullptr) {
  std::string signature;
  if (!signing_seed_b64.empty()) {
    SignUpdate(signing_seed_b64,
               UpdateSignatureMessage(signed_as ? *signed_as : offer),
               &signature);
  }
  return "\"name\":\"" + offer.name + "\",\"clientVersion\":\"" +
         offer.client_version + "\",\"forcedUpdate\":\"" +
         (offer.forced_update ? "Y" : "N") + "\",\"sha256\":\"" +
         offer.sha256_hex + "\",\"size\":\"" + std::to_string(offer.size) +
         "\",\"kind\":\"" + offer.kind + "\",\"expires\":\"" +
         std::to_string(offer.expires) + "\",\"signature\":\"" + signature +
         "\"";
}

}  // namespace corvane

#endif  // UPDATER_TEST_OFFER_H_
