// Test support: the whole tree under a root of a settings store as sorted
// lines, one per key ("path") and one per value ("path|name=REG_SZ:text",
// "path|name=REG_DWORD:n"; the default value's name is empty). Tests
// compare dumps to see exactly which keys a run left behind.
#ifndef CORE_MODULE_SETTINGS_DUMP_H_
#define CORE_MODULE_SETTINGS_DUMP_H_

#include <algorithm>
#include <string>
#include <vector>

#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "platform/api/settings_store.h"

namespace corvane {

inline void DumpSettingsKey(SettingsStore& store, RegRoot root,
                            const std::u16string& path,
                            std::vector<std::string>* out) {
  RegKey key;
  if (store.OpenKey(root, path, KEY_READ, &key) != ERROR_SUCCESS) return;
  if (!path.empty()) out->push_back(ToUtf8(path));
  std::vector<RegNamedValue> values;
  key.EnumValues(&values);
  for (const RegNamedValue& v : values) {
    std::string line = ToUtf8(path) + "|" + ToUtf8(v.name) + "=";
    if (v.value.type == REG_DWORD && v.value.data.size() == 4) {
      uint32_t n = v.value.data[0] | (v.value.data[1] << 8) |
                   (v.value.data[2] << 16) |
                   (static_cast<uint32_t>(v.value.data[3]) << 24);
      line += "REG_DWORD:" + std::to_string(n);
    } else {
      std::u16string text;
      for (size_t i = 0; i + 1 < v.value.data.size(); i += 2) {
        char16_t c =
            static_cast<char16_t>(v.value.data[i] | (v.value.data[i + 1] << 8));
        if (c == 0) break;
        text += c;
      }
      line += "REG_SZ:" + ToUtf8(text);
    }
    out->push_back(line);
  }
  std::vector<std::u16string> subkeys;
  key.EnumSubKeys(&subkeys);
  for (const std::u16string& sub : subkeys) {
    DumpSettingsKey(store, root, path.empty() ? sub : path + u"\\" + sub, out);
  }
}

inline std::vector<std::string> DumpSettings(SettingsStore& store,
                                             RegRoot root) {
  std::vector<std::string> out;
  DumpSettingsKey(store, root, u"", &out);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace corvane

#endif  // CORE_MODULE_SETTINGS_DUMP_H_
