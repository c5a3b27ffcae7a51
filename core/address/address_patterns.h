// The two page-address patterns and the meaning of their captured groups.
//
// Both patterns use the ECMAScript grammar with default options: case
// sensitive (callers lower the address first), lazy repetition of the host's
// leading labels, alternatives tried in the written order, and a search for
// the leftmost match rather than a match of the whole text.
#ifndef CORE_ADDRESS_ADDRESS_PATTERNS_H_
#define CORE_ADDRESS_ADDRESS_PATTERNS_H_

#include <cstddef>
#include <string_view>

namespace corvane {

// Pattern of kyx_parlo. The scheme is captured with the rest (group 1); no
// port is accepted after the host.
inline constexpr std::string_view kKyxAddressPattern =
    R"re((https?://((([^\./]+\.)*?([^\./]+\.(co\.kr|ne\.kr|go\.kr|or\.kr|ac\.kr|com|net|org|info|asia|cc|kr)))/[^?]*))(\?.*)?)re";

// Pattern of vey_lumeno. Two more endings (io, ly) and an optional port.
inline constexpr std::string_view kVeyAddressPattern =
    R"re(https?://((([^\./]+\.)*?([^\./]+\.(co\.kr|ne\.kr|go\.kr|or\.kr|ac\.kr|com|net|org|info|asia|cc|kr|io|ly))(:([^\/]*))?)/[^?]*)(\?.*)?)re";

// Captured groups of kKyxAddressPattern.
enum KyxGroup : size_t {
  kKyxSchemeHostPath = 1,  // the address up to, not including, the first "?"
  kKyxHostPath = 2,        // host and path, no scheme, no query
  kKyxHost = 3,
  kKyxLabel = 4,   // last label before the registrable domain, with its dot
  kKyxDomain = 5,  // registrable domain: one label plus an ending
  kKyxEnding = 6,
  kKyxQuery = 7,  // the query with its leading "?"
  kKyxGroupCount = 7,
};

// Captured groups of kVeyAddressPattern.
enum VeyGroup : size_t {
  kVeyHostPortPath = 1,  // host, optional port and path, no scheme, no query
  kVeyHostPort = 2,
  kVeyLabel = 3,   // last label before the registrable domain, with its dot
  kVeyDomain = 4,  // registrable domain: one label plus an ending
  kVeyEnding = 5,
  kVeyColonPort = 6,  // the port with its leading colon
  kVeyPort = 7,
  kVeyQuery = 8,  // the query with its leading "?"
  kVeyGroupCount = 8,
};

}  // namespace corvane

#endif  // CORE_ADDRESS_ADDRESS_PATTERNS_H_
