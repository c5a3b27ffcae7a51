// The site keys each add-on derives from a page address when its catalogue's
// exact and contained-key lookups have failed.
//
// Pure functions of the address: no state, callable from any thread. The
// sign-in add-on's "same address as last time" shortcut belongs to its field
// controller, which lowers with LowerVeyAddress, compares with the address it
// kept, and only then calls FindVeySiteKeysLowered.
#ifndef CORE_ADDRESS_SITE_KEY_H_
#define CORE_ADDRESS_SITE_KEY_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/address/address_match.h"
#include "core/address/address_regex.h"

namespace corvane {

// kyx_parlo: lowers A to Z only (other letters keep their case), searches
// kKyxAddressPattern and answers group 1 (scheme, host and path without the
// query); nothing when the pattern does not match.
std::optional<std::u16string> FindKyxSiteKey(
    std::u16string_view address,
    AddressEngine engine = kProductionAddressEngine);

// vey_lumeno's keys for one address.
struct VeySiteKeys {
  // The keys to try against the site table, first hit wins: group 1 (host,
  // port and path), group 2 (host and port), group 4 (registrable domain).
  std::array<std::u16string, 3> lookup;
  // Every group of the match (host, port, query...).
  VeyAddressMatch groups;

  // The page's key when no lookup key is in the table (group 4).
  const std::u16string& fallback_key() const { return groups.domain; }

  bool operator==(const VeySiteKeys&) const = default;
};

// The lowering vey_lumeno applies before matching: every letter, by the
// Unicode case mapping.
std::u16string LowerVeyAddress(std::u16string_view address);

// Keys of an address that LowerVeyAddress has already lowered; nothing when
// kVeyAddressPattern does not match.
std::optional<VeySiteKeys> FindVeySiteKeysLowered(
    std::u16string_view lowered,
    AddressEngine engine = kProductionAddressEngine);

// LowerVeyAddress, then FindVeySiteKeysLowered.
std::optional<VeySiteKeys> FindVeySiteKeys(
    std::u16string_view address,
    AddressEngine engine = kProductionAddressEngine);

}  // namespace corvane

#endif  // CORE_ADDRESS_SITE_KEY_H_
