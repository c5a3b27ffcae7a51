// The per-user keys and value names of the products (HKEY_CURRENT_USER).
#ifndef CORE_IDENTITY_PRODUCT_KEYS_H_
#define CORE_IDENTITY_PRODUCT_KEYS_H_

#include <string_view>

namespace corvane {

// Shared by the form-fill add-on and the updater.
inline constexpr std::u16string_view kMireloKeyPath =
    u"Software\\Corvane\\Mirelo";
// The sign-in add-on's key.
inline constexpr std::u16string_view kHalvexKeyPath =
    u"Software\\Corvane\\Halvex";

inline constexpr std::u16string_view kClientIdValue = u"client-id";
inline constexpr std::u16string_view kSiteCodeValue = u"site-code";
inline constexpr std::u16string_view kVersionValue = u"version";
inline constexpr std::u16string_view kSkipTimeValue = u"SkipTime";

}  // namespace corvane

#endif  // CORE_IDENTITY_PRODUCT_KEYS_H_
