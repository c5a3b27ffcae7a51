// Key paths and value names as every settings store implementation reads
// them: validation, splitting into components, and the case-folded form
// under which a name is looked up. Pure functions; any thread.
#ifndef PLATFORM_MEMORY_SETTINGS_STORE_KEY_PATH_H_
#define PLATFORM_MEMORY_SETTINGS_STORE_KEY_PATH_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/api/settings_store.h"

namespace corvane {

inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;

// One component of a key path: as spelled, and folded for comparison.
struct KeyName {
  std::u16string name;
  std::u16string folded;
};

// The folded form of a key or value name (Unicode simple lower case).
std::u16string FoldName(std::u16string_view name);

// Splits `path` under `root` into the components of the hive path, with the
// root's own prefix ("Software\Classes" for the classes roots) in front.
// ERROR_BAD_PATHNAME for an empty component; ERROR_INVALID_PARAMETER for a
// component over 255 characters, a zero character or invalid UTF-16.
LSTATUS SplitKeyPath(RegRoot root, std::u16string_view path,
                     std::vector<KeyName>* out);

// Number of leading components of a hive path that belong to the root
// itself (0, or 2 for the classes roots). A path of exactly that many
// components names the root, which cannot be deleted.
size_t RootDepth(RegRoot root);

// Checks a value name (at most 16383 characters, no zero character, valid
// UTF-16) and folds it. ERROR_INVALID_PARAMETER when it is not acceptable.
LSTATUS CheckValueName(std::u16string_view name, KeyName* out);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_SETTINGS_STORE_KEY_PATH_H_
