/*
 * Widens the version text to UTF-16 and writes it as the string value svcVersion under the browser
 * version key of the local-machine root. The key is created or opened for writing first, and a
 * failure to open returns that status unchanged.
 */
#include "tools/corvane_browser/browser_version_record.h"

#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "signin/browser_version.h"

namespace corvane {

LSTATUS RecordBrowserVersion(SettingsStore& store, const std::string& version) {
  RegKey key;
  const LSTATUS opened = store.CreateKey(
      RegRoot::kLocalMachine, kBrowserVersionKey, KEY_SET_VALUE, &key, nullptr);
  if (opened != ERROR_SUCCESS) return opened;
  const std::u16string text = ToWide(version);
  return WriteStringValue(key, u"svcVersion", std::u16string_view(text));
}

}  // namespace corvane
