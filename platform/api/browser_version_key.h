// Where the browser records its version in the settings store: the browser
// host writes it when it starts (browser/program/browser_version_record.h);
// the sign-in add-on reads it (signin/browser_version.h).
//
// Constants only.
#ifndef PLATFORM_API_BROWSER_VERSION_KEY_H_
#define PLATFORM_API_BROWSER_VERSION_KEY_H_

namespace corvane {

// Under RegRoot::kLocalMachine.
inline constexpr char16_t kBrowserVersionKey[] =
    u"SOFTWARE\\Microsoft\\Internet Explorer";
// A string value: the version as dotted decimal numbers.
inline constexpr char16_t kBrowserVersionValue[] = u"svcVersion";
// Read when kBrowserVersionValue gives no text.
inline constexpr char16_t kBrowserVersionFallbackValue[] = u"Version";

}  // namespace corvane

#endif  // PLATFORM_API_BROWSER_VERSION_KEY_H_
