/*
 * Runs the shared conformance suite on MemorySettingsStore and adds one test of its fault
 * switches. One store and one key holding a value are made first. Each row of the case table then
 * sets faults and checks five calls: an open, a create, a read and a write on that key, and a
 * whole-tree delete of a missing key. The rows reuse the same store, and none of them changes the
 * stored value.
 */
#include "platform/memory/settings_store/memory_settings_store.h"

#include "gtest/gtest.h"
#include "platform/memory/settings_store/settings_store_conformance.h"

namespace corvane {
namespace {

// The typed suite calls Make in SetUp, so every conformance test gets a new store whose hives hold
// only their Software\Classes keys.
struct MemoryFactory {
  std::unique_ptr<SettingsStore> Make() {
    return std::make_unique<MemorySettingsStore>();
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, SettingsStoreConformance, MemoryFactory);

TEST(MemorySettingsStoreTest, FaultsFailTheChosenOperations) {
  MemorySettingsStore store;
  RegKey key;
  ASSERT_EQ(store.CreateKey(RegRoot::kCurrentUser, u"Software\\F",
                            KEY_ALL_ACCESS, &key, nullptr),
            ERROR_SUCCESS);
  const uint8_t data[] = {1};
  ASSERT_EQ(key.SetValue(u"v", REG_BINARY, data), ERROR_SUCCESS);

  static const struct {
    const char* label;
    MemorySettingsStore::Faults faults;
    // remove is the status of DeleteTree on a path that does not exist. It is ERROR_FILE_NOT_FOUND
    // unless fail_write is on, and then it is the fault error (ERROR_BUSY in the last row), so the
    // fault must be checked before the path lookup.
    LSTATUS open, create, read, write, remove;
  } kCases[] = {
      {"none",
       {},
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_FILE_NOT_FOUND},
      {"open",
       {.fail_open = true},
       ERROR_ACCESS_DENIED,
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_FILE_NOT_FOUND},
      {"create",
       {.fail_create = true, .error = ERROR_BADDB},
       ERROR_SUCCESS,
       ERROR_BADDB,
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_FILE_NOT_FOUND},
      {"read",
       {.fail_read = true},
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_ACCESS_DENIED,
       ERROR_SUCCESS,
       ERROR_FILE_NOT_FOUND},
      {"write",
       {.fail_write = true, .error = ERROR_BUSY},
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_SUCCESS,
       ERROR_BUSY,
       ERROR_BUSY},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Faults apply to later calls, including calls on key, which was opened before them, so key's
    // read and write follow each row.
    store.SetFaults(c.faults);
    RegKey opened;
    EXPECT_EQ(store.OpenKey(RegRoot::kCurrentUser, u"Software\\F",
                            KEY_ALL_ACCESS, &opened),
              c.open);
    RegKey created;
    EXPECT_EQ(store.CreateKey(RegRoot::kCurrentUser, u"Software\\F",
                              KEY_ALL_ACCESS, &created, nullptr),
              c.create);
    RegValue value;
    EXPECT_EQ(key.QueryValue(u"v", &value), c.read);
    EXPECT_EQ(key.SetValue(u"v", REG_BINARY, data), c.write);
    EXPECT_EQ(store.DeleteTree(RegRoot::kCurrentUser, u"Software\\Absent"),
              c.remove);
  }
  // With faults cleared, the value written at the start still reads back, so the failed calls left
  // the tree as it was.
  store.SetFaults({});
  RegValue value;
  EXPECT_EQ(key.QueryValue(u"v", &value), ERROR_SUCCESS);
}

}  // namespace
}  // namespace corvane
