// SettingsStore: the system's registry. Two hives (per-user and machine)
// hold a tree of keys; each key holds named, typed values.
//
// The interface keeps the shape of the Win32 registry so that the read and
// write rules of the logic come out as they do there:
//   - key paths are backslash-separated ("Software\Corvane\Mirelo"); each
//     component is 1 to 255 characters; an empty path names the root itself;
//   - key and value names compare case-insensitively (Unicode simple lower
//     case) and keep the spelling they were created with;
//   - the empty value name is the key's default value ("(Default)");
//   - values are a type number and raw bytes, stored exactly as given
//     (a REG_SZ written by the logic's writer is UTF-16LE with its
//     terminating zero character), so the logic applies the platform's
//     checks (odd length, missing terminator, buffer capacity) itself;
//   - results are Win32 error codes (LSTATUS), never exceptions.
//
// Roots: HKEY_CURRENT_USER is the per-user hive, HKEY_LOCAL_MACHINE the
// machine hive. HKEY_CLASSES_ROOT is the key "Software\Classes" of the
// machine hive (RegRoot::kClassesRoot), or of the per-user hive when the
// caller asks for per-user classes (RegRoot::kClassesRootUser, as a per-user
// registration does). The two classes roots are not merged: a reader that
// wants the per-user registration to win looks in kClassesRootUser first.
//
// Ownership and threads: the program creates one store and passes it by
// reference to the logic; every member of SettingsStore may be called from
// any thread at once. A RegKey is an open handle owned by its caller; it
// keeps what it needs of the store alive, so it may outlive the store
// object. One RegKey is used by one thread at a time.
#ifndef PLATFORM_API_SETTINGS_STORE_H_
#define PLATFORM_API_SETTINGS_STORE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Win32 error codes, as the registry functions return them.
using LSTATUS = int32_t;
inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_OUTOFMEMORY = 14;
inline constexpr LSTATUS ERROR_INVALID_DATA = 13;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_BAD_PATHNAME = 161;
inline constexpr LSTATUS ERROR_BUSY = 170;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
inline constexpr LSTATUS ERROR_BADDB = 1009;     // hive file corrupt
inline constexpr LSTATUS ERROR_CANTOPEN = 1011;  // hive file unopenable
inline constexpr LSTATUS ERROR_CANTREAD = 1012;
inline constexpr LSTATUS ERROR_CANTWRITE = 1013;
inline constexpr LSTATUS ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;  // handle's key is gone

// Value types. The store keeps any type number; these are the ones the
// system writes or shows.
using RegType = uint32_t;
inline constexpr RegType REG_NONE = 0;
inline constexpr RegType REG_SZ = 1;
inline constexpr RegType REG_EXPAND_SZ = 2;
inline constexpr RegType REG_BINARY = 3;
inline constexpr RegType REG_DWORD = 4;
inline constexpr RegType REG_MULTI_SZ = 7;
inline constexpr RegType REG_QWORD = 11;

// Access rights of a handle (the Win32 bits). A handle refuses an operation
// its rights do not cover with ERROR_ACCESS_DENIED.
using RegSam = uint32_t;
inline constexpr RegSam KEY_QUERY_VALUE = 0x0001;
inline constexpr RegSam KEY_SET_VALUE = 0x0002;
inline constexpr RegSam KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr RegSam KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr RegSam KEY_READ = 0x20019;
inline constexpr RegSam KEY_WRITE = 0x20006;
inline constexpr RegSam KEY_ALL_ACCESS = 0xF003F;

enum class RegRoot {
  kCurrentUser,      // HKEY_CURRENT_USER: the per-user hive
  kLocalMachine,     // HKEY_LOCAL_MACHINE: the machine hive
  kClassesRoot,      // HKEY_CLASSES_ROOT: machine hive, "Software\Classes"
  kClassesRootUser,  // per-user classes: user hive, "Software\Classes"
};

// The hive that holds a root's keys, and the key path inside that hive
// under which the root's paths live.
enum class RegHive { kUser, kMachine };
inline RegHive HiveOf(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser:
    case RegRoot::kClassesRootUser:
      return RegHive::kUser;
    case RegRoot::kLocalMachine:
    case RegRoot::kClassesRoot:
      return RegHive::kMachine;
  }
  return RegHive::kUser;
}
inline std::u16string_view RootPrefixOf(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser:
    case RegRoot::kLocalMachine:
      return u"";
    case RegRoot::kClassesRoot:
    case RegRoot::kClassesRootUser:
      return u"Software\\Classes";
  }
  return u"";
}

struct RegValue {
  RegType type = REG_NONE;
  std::vector<uint8_t> data;
};

struct RegNamedValue {
  std::u16string name;  // as created; empty for the default value
  RegValue value;
};

// What one open key can do. Implemented by each store; the logic uses it
// through RegKey, which checks the handle's access rights first.
// A handle names one key: when that key is deleted (by anyone), every
// operation answers ERROR_KEY_DELETED, even if a key of the same path is
// created again later.
class SettingsKeyHandle {
 public:
  virtual ~SettingsKeyHandle() = default;

  // The value's type and all of its bytes; ERROR_FILE_NOT_FOUND when the
  // key has no value of that name.
  virtual LSTATUS QueryValue(std::u16string_view name, RegValue* out) = 0;
  // Creates or replaces the value (one atomic write).
  virtual LSTATUS SetValue(std::u16string_view name, RegType type,
                           std::span<const uint8_t> data) = 0;
  // ERROR_FILE_NOT_FOUND when there is no such value.
  virtual LSTATUS DeleteValue(std::u16string_view name) = 0;
  // Names of the direct subkeys / all values, ordered by their lower-cased
  // names (UTF-16 code unit order), read in one consistent snapshot.
  virtual LSTATUS EnumSubKeys(std::vector<std::u16string>* names) = 0;
  virtual LSTATUS EnumValues(std::vector<RegNamedValue>* values) = 0;
};

// An open key; closed when destroyed (RegCloseKey) or by Close(). Move-only.
class RegKey {
 public:
  RegKey() = default;
  RegKey(std::unique_ptr<SettingsKeyHandle> handle, RegSam access)
      : handle_(std::move(handle)), access_(access) {}
  RegKey(RegKey&&) = default;
  RegKey& operator=(RegKey&&) = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  bool is_open() const { return handle_ != nullptr; }
  RegSam access() const { return access_; }
  void Close() { handle_.reset(); }

  // The operations of SettingsKeyHandle; ERROR_INVALID_HANDLE on a closed
  // key, ERROR_ACCESS_DENIED without the right (query and enumeration need
  // KEY_QUERY_VALUE / KEY_ENUMERATE_SUB_KEYS, writes KEY_SET_VALUE).
  LSTATUS QueryValue(std::u16string_view name, RegValue* out) const {
    if (LSTATUS s = Check(KEY_QUERY_VALUE); s != ERROR_SUCCESS) return s;
    return handle_->QueryValue(name, out);
  }
  LSTATUS SetValue(std::u16string_view name, RegType type,
                   std::span<const uint8_t> data) const {
    if (LSTATUS s = Check(KEY_SET_VALUE); s != ERROR_SUCCESS) return s;
    return handle_->SetValue(name, type, data);
  }
  LSTATUS DeleteValue(std::u16string_view name) const {
    if (LSTATUS s = Check(KEY_SET_VALUE); s != ERROR_SUCCESS) return s;
    return handle_->DeleteValue(name);
  }
  LSTATUS EnumSubKeys(std::vector<std::u16string>* names) const {
    if (LSTATUS s = Check(KEY_ENUMERATE_SUB_KEYS); s != ERROR_SUCCESS) {
      return s;
    }
    return handle_->EnumSubKeys(names);
  }
  LSTATUS EnumValues(std::vector<RegNamedValue>* values) const {
    if (LSTATUS s = Check(KEY_QUERY_VALUE); s != ERROR_SUCCESS) return s;
    return handle_->EnumValues(values);
  }

  // The index-th subkey name or value in the order above (the
  // RegEnumKeyEx / RegEnumValue loop); ERROR_NO_MORE_ITEMS past the last.
  // Each call reads the key afresh, so a key changed during the loop may
  // skip or repeat an entry, as on the platform.
  LSTATUS EnumKey(size_t index, std::u16string* name) const {
    std::vector<std::u16string> names;
    if (LSTATUS s = EnumSubKeys(&names); s != ERROR_SUCCESS) return s;
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    *name = std::move(names[index]);
    return ERROR_SUCCESS;
  }
  LSTATUS EnumValue(size_t index, RegNamedValue* value) const {
    std::vector<RegNamedValue> values;
    if (LSTATUS s = EnumValues(&values); s != ERROR_SUCCESS) return s;
    if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
    *value = std::move(values[index]);
    return ERROR_SUCCESS;
  }

 private:
  LSTATUS Check(RegSam needed) const {
    if (!handle_) return ERROR_INVALID_HANDLE;
    return (access_ & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }

  std::unique_ptr<SettingsKeyHandle> handle_;
  RegSam access_ = 0;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // Opens an existing key (RegOpenKeyEx); never creates one.
  // ERROR_FILE_NOT_FOUND when any component of the path is missing;
  // ERROR_BAD_PATHNAME for an empty component (leading, trailing or doubled
  // backslash); ERROR_INVALID_PARAMETER for a component over 255 characters
  // or a text that is not valid UTF-16. Hive failures: ERROR_BADDB (the hive
  // file is corrupt or not a hive), ERROR_CANTOPEN, ERROR_ACCESS_DENIED,
  // ERROR_BUSY (another process held the hive past the busy timeout),
  // ERROR_REGISTRY_IO_FAILED. *out is closed on failure.
  virtual LSTATUS OpenKey(RegRoot root, std::u16string_view path, RegSam access,
                          RegKey* out) = 0;

  // Opens the key, creating it and any missing parents (RegCreateKeyEx).
  // *created tells whether the key itself was made (may be null).
  virtual LSTATUS CreateKey(RegRoot root, std::u16string_view path,
                            RegSam access, RegKey* out, bool* created) = 0;

  // Deletes a key that has no subkeys, with its values (RegDeleteKey).
  // ERROR_ACCESS_DENIED when it has subkeys or names a root;
  // ERROR_FILE_NOT_FOUND when it is missing.
  virtual LSTATUS DeleteKey(RegRoot root, std::u16string_view path) = 0;

  // Deletes a key with all its subkeys and values, in one atomic write
  // (RegDeleteTree on the parent). ERROR_ACCESS_DENIED for a root.
  virtual LSTATUS DeleteTree(RegRoot root, std::u16string_view path) = 0;
};

}  // namespace corvane

#endif  // PLATFORM_API_SETTINGS_STORE_H_
