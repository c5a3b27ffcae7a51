// A catalogue entry: one site (or channel) the service knows, with the codes
// the page reads and the bits that say how its field list is fetched.
//
// Entries live in the process-wide site catalogue and are never changed or
// freed while the library is loaded; document handlers keep references.
#ifndef FORMFILL_CATALOGUE_ENTRY_H_
#define FORMFILL_CATALOGUE_ENTRY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// Bits of CatalogueEntry::service_type.
// A cached download, kept for the process.
inline constexpr int32_t kServiceTypeKeepCached = 1;
// A JSON field list.
inline constexpr int32_t kServiceTypeJsonFields = 2;
// A field list from the channel line.
inline constexpr int32_t kServiceTypeChannelLine = 16;
inline constexpr int32_t kSiteListServiceType = 3;
inline constexpr int32_t kChannelServiceType = 16;

struct CatalogueEntry {
  std::u16string site_code;
  std::u16string sub_code;
  std::u16string service_code;
  std::u16string ctg_code;
  int32_t service_type = kSiteListServiceType;
};

// The entries stored under one catalogue key, in load order.
using CatalogueEntryList = std::vector<CatalogueEntry>;

}  // namespace corvane

#endif  // FORMFILL_CATALOGUE_ENTRY_H_
