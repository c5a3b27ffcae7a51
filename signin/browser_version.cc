/*
 * Reads the browser's version text from the machine hive, trying the main value and then the
 * fallback value, and takes the number before its first dot. ProbeBrowserVersion chains the two
 * steps and only ever clears the toast switch. It never sets it, so an unreadable or unparsable
 * version keeps whatever the channel list configured.
 */
#include "signin/browser_version.h"

#include "core/identity/registry_value.h"

namespace corvane {
namespace {

// The first buffer holds 512 bytes; a longer value is read again with a
// buffer of its own size.
constexpr size_t kFirstBufferChars = 256;

// Reads a string value in at most two tries. The first uses a fixed buffer; on ERROR_MORE_DATA,
// the raw value's byte size sets the size of the second.
std::optional<std::u16string> ReadText(const RegKey& key,
                                       std::u16string_view name) {
  std::u16string text;
  LSTATUS status =
      ReadStringValue(key, name, kFirstBufferChars, &text, nullptr);
  if (status == ERROR_MORE_DATA) {
    RegValue raw;
    if (key.QueryValue(name, &raw) != ERROR_SUCCESS) return std::nullopt;
    // Byte size to UTF-16 units, rounded up: 9 bytes give 5 units.
    status =
        ReadStringValue(key, name, (raw.data.size() + 1) / 2, &text, nullptr);
  }
  // An empty value counts as missing, so the caller goes on to the fallback value.
  if (status != ERROR_SUCCESS || text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::u16string> ReadBrowserVersionText(SettingsStore& store) {
  RegKey key;
  if (store.OpenKey(RegRoot::kLocalMachine, kBrowserVersionKey, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (auto text = ReadText(key, kBrowserVersionValue)) return text;
  return ReadText(key, kBrowserVersionFallbackValue);
}

std::optional<int32_t> ParseBrowserMajorVersion(std::u16string_view text) {
  const size_t dot = text.find(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return std::nullopt;
  int64_t major = 0;
  size_t i = 0;
  // Only the leading digit run counts: "11.0.9600" gives 11, and "8x.1" gives 8.
  for (; i < dot && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    major = major * 10 + (text[i] - u'0');
    // Checked on each digit, so a long digit run stops here before the 64-bit sum can overflow.
    if (major > INT32_MAX) return std::nullopt;
  }
  // No leading digit, as in "v8.0", means no version.
  if (i == 0) return std::nullopt;
  return static_cast<int32_t>(major);
}

void ProbeBrowserVersion(SettingsStore& store, SigninSettings* settings) {
  const std::optional<std::u16string> text = ReadBrowserVersionText(store);
  if (!text) return;
  const std::optional<int32_t> major = ParseBrowserMajorVersion(*text);
  // "8.0.7601" gives 8, which switches the toast off; "9.0" leaves the setting alone.
  if (major && *major <= kLastVersionWithoutToast) settings->toast_enable = 0;
}

}  // namespace corvane
