// Version comparison of the update run: is the version the service offers
// newer than the installed one?
//
// A version is well formed when it is exactly four dot-separated numbers,
// each one to nine decimal digits without a leading zero (a lone "0" is
// fine): "1.3.8.0". Nothing else (no sign, space, letter, empty part, fifth
// part) is a version; such a text is refused, never guessed at.
#ifndef UPDATER_COMPARE_VERSIONS_H_
#define UPDATER_COMPARE_VERSIONS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane {

using VersionNumbers = std::array<uint32_t, 4>;

// The four numbers of a well-formed version; nullopt otherwise.
std::optional<VersionNumbers> ParseVersion(std::string_view text);

// CompareVersions' answer when either text is not a well-formed version.
inline constexpr int kVersionMalformed = 2;

// -1 when the server's version is strictly newer (an update is due), 0 when
// both are the same version, 1 when the installed one is newer (an older
// offer is never installed), kVersionMalformed when either is malformed.
// All four numbers are compared, in order.
int CompareVersions(std::string_view installed, std::string_view server);

}  // namespace corvane

#endif  // UPDATER_COMPARE_VERSIONS_H_
