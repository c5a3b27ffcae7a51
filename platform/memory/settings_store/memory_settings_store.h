// MemorySettingsStore: a complete settings store held in memory, for tests
// and for programs that must not touch the user's hives.
//
// Both hives start empty except for their "Software\Classes" keys (the
// classes roots always exist). Faults can be switched on to make opens,
// creates, reads or writes fail with a chosen error, so tests can show
// that the logic treats a failing store as the platform's failures.
//
// Threads: every member, and every handle it returns, may be used from any
// thread; one mutex guards the whole tree. Handles share the tree, so they
// stay valid after the store object is destroyed.
#ifndef PLATFORM_MEMORY_SETTINGS_STORE_MEMORY_SETTINGS_STORE_H_
#define PLATFORM_MEMORY_SETTINGS_STORE_MEMORY_SETTINGS_STORE_H_

#include <memory>

#include "platform/api/settings_store.h"

namespace corvane {

class MemorySettingsStore : public SettingsStore {
 public:
  // Which operations fail, and with what. Off by default.
  struct Faults {
    bool fail_open = false;    // OpenKey
    bool fail_create = false;  // CreateKey
    bool fail_read = false;    // QueryValue, EnumSubKeys, EnumValues
    bool fail_write = false;   // SetValue, DeleteValue, DeleteKey, DeleteTree
    LSTATUS error = ERROR_ACCESS_DENIED;
  };

  MemorySettingsStore();
  ~MemorySettingsStore() override;

  // Applies to calls made after it, including calls on open handles.
  void SetFaults(const Faults& faults);

  LSTATUS OpenKey(RegRoot root, std::u16string_view path, RegSam access,
                  RegKey* out) override;
  LSTATUS CreateKey(RegRoot root, std::u16string_view path, RegSam access,
                    RegKey* out, bool* created) override;
  LSTATUS DeleteKey(RegRoot root, std::u16string_view path) override;
  LSTATUS DeleteTree(RegRoot root, std::u16string_view path) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace corvane

#endif  // PLATFORM_MEMORY_SETTINGS_STORE_MEMORY_SETTINGS_STORE_H_
