// Cutting a page address into the parts named by each add-on's pattern.
//
// These functions search the text exactly as given; lowering the address
// first is the caller's business (site_key.h does it for each add-on). They
// keep no state and may be called from any thread.
#ifndef CORE_ADDRESS_ADDRESS_MATCH_H_
#define CORE_ADDRESS_ADDRESS_MATCH_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/address/address_regex.h"

namespace corvane {

// The groups of kKyxAddressPattern. A group that took no part in the match
// is empty.
struct KyxAddressMatch {
  size_t position = 0;       // where the match starts in the text
  std::u16string address;    // 1: scheme, host and path, up to the "?"
  std::u16string host_path;  // 2: host and path
  std::u16string host;       // 3
  std::u16string label;      // 4: label before the domain, with its dot
  std::u16string domain;     // 5: registrable domain
  std::u16string ending;     // 6: the ending alone
  std::u16string query;      // 7: the query with its "?"

  bool operator==(const KyxAddressMatch&) const = default;
};

// The groups of kVeyAddressPattern. A group that took no part in the match
// is empty.
struct VeyAddressMatch {
  size_t position = 0;            // where the match starts in the text
  std::u16string host_port_path;  // 1: host, optional port and path
  std::u16string host_port;       // 2: host with optional port
  std::u16string label;           // 3: label before the domain, with its dot
  std::u16string domain;          // 4: registrable domain
  std::u16string ending;          // 5: the ending alone
  std::u16string colon_port;      // 6: the port with its ":"
  std::u16string port;            // 7: the port alone
  std::u16string query;           // 8: the query with its "?"

  bool operator==(const VeyAddressMatch&) const = default;
};

// The leftmost match of the add-on's pattern in text, or nothing when there
// is none (or the engine gave up).
std::optional<KyxAddressMatch> MatchKyxAddress(
    std::u16string_view text, AddressEngine engine = kProductionAddressEngine);
std::optional<VeyAddressMatch> MatchVeyAddress(
    std::u16string_view text, AddressEngine engine = kProductionAddressEngine);

}  // namespace corvane

#endif  // CORE_ADDRESS_ADDRESS_MATCH_H_
