/*
 * Stores the per-user SkipTime minute count in the settings store and applies the rules around it:
 * computing the value to write, and testing whether toasts are suppressed now.
 */
#include "signin/signin_settings.h"

#include <algorithm>

#include "core/identity/product_keys.h"
#include "core/identity/registry_value.h"

namespace corvane {

uint32_t ReadSkipTime(SettingsStore& user_store) {
  RegKey key;
  if (user_store.OpenKey(RegRoot::kCurrentUser, kHalvexKeyPath, KEY_QUERY_VALUE,
                         &key) != ERROR_SUCCESS) {
    // A missing key reads as no skip time.
    return 0;
  }
  uint32_t value = 0;
  // Any read failure, a wrong type or size included, gives 0.
  if (ReadDwordValue(key, kSkipTimeValueName, &value) != ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

bool WriteSkipTime(SettingsStore& user_store, uint32_t minutes) {
  RegKey key;
  if (user_store.CreateKey(RegRoot::kCurrentUser, kHalvexKeyPath,
                           KEY_ALL_ACCESS, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return WriteDwordValue(key, kSkipTimeValueName, minutes) == ERROR_SUCCESS;
}

uint32_t SkipTimeAfter(int64_t unix_seconds, int64_t minutes) {
  // 0 clears the skip time instead of meaning "until now".
  if (minutes == 0) return 0;
  const int64_t now = unix_seconds / 60;
  // Both parts are far from the int64 limits once clamped to 32 bits.
  const int64_t until =
      now + std::clamp<int64_t>(minutes, -(int64_t{1} << 33), int64_t{1} << 33);
  // For example, a negative `until` becomes 0, and one past 2^32 - 1 becomes UINT32_MAX.
  return static_cast<uint32_t>(
      std::clamp<int64_t>(until, 0, int64_t{UINT32_MAX}));
}

bool ToastsSuppressed(uint32_t skip_time, int64_t unix_seconds) {
  // Inclusive: a skip time equal to the current minute still suppresses.
  return int64_t{skip_time} >= unix_seconds / 60;
}

}  // namespace corvane
