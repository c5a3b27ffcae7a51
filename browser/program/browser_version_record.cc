/*
 * Writes the browser version as a UTF-16 string value under a machine-hive key, creating the key
 * when needed.
 */
#include "browser/program/browser_version_record.h"

#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "platform/api/browser_version_key.h"

namespace corvane {

LSTATUS RecordBrowserVersion(SettingsStore& store, const std::string& version) {
  RegKey key;
  const LSTATUS opened = store.CreateKey(
      RegRoot::kLocalMachine, kBrowserVersionKey, KEY_SET_VALUE, &key, nullptr);
  // A failed create returns the store's status unchanged and writes nothing.
  if (opened != ERROR_SUCCESS) return opened;
  const std::u16string text = ToWide(version);
  return WriteStringValue(key, kBrowserVersionValue, std::u16string_view(text));
}

}  // namespace corvane
