// The installed browser's version, read from the machine hive where the
// browser's installer records it, and the rule that switches the toast
// popup off on old browsers.
//
// Pure functions over the store; the caller's thread (the one building the
// site table).
#ifndef SIGNIN_BROWSER_VERSION_H_
#define SIGNIN_BROWSER_VERSION_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/browser_version_key.h"
#include "platform/api/settings_store.h"
#include "signin/signin_settings.h"

namespace corvane {

// Browsers of this major version or older get no toast.
inline constexpr int32_t kLastVersionWithoutToast = 8;

// The text of "svcVersion", or of "Version" when the first gives no text;
// nothing when neither does (missing key or values, not a string value).
std::optional<std::u16string> ReadBrowserVersionText(SettingsStore& store);

// The major version: the decimal number before the first ".", which must
// not be the first character. Nothing without a "." there or without
// digits before it.
std::optional<int32_t> ParseBrowserMajorVersion(std::u16string_view text);

// Turns settings->toast_enable off when the major version is
// kLastVersionWithoutToast or lower; leaves it as it is otherwise,
// including when the version cannot be read.
void ProbeBrowserVersion(SettingsStore& store, SigninSettings* settings);

}  // namespace corvane

#endif  // SIGNIN_BROWSER_VERSION_H_
