// The behaviour every SettingsStore implementation must show, as a typed
// GoogleTest suite. An implementation's test instantiates it with a
// factory type:
//
//   struct MyFactory {
//     std::unique_ptr<SettingsStore> Make();  // a fresh, empty store
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(My, SettingsStoreConformance, MyFactory);
//
// Include this header in exactly one source file of a test binary.
#ifndef PLATFORM_MEMORY_SETTINGS_STORE_SETTINGS_STORE_CONFORMANCE_H_
#define PLATFORM_MEMORY_SETTINGS_STORE_SETTINGS_STORE_CONFORMANCE_H_

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/api/settings_store.h"

namespace corvane {

// The fixture is parameterised on a factory type. SetUp gets a new store from Make, so no two
// tests share state. The helpers record a non-fatal failure on an unexpected status, so a test
// keeps going and still checks its later expectations.
template <class Factory>
class SettingsStoreConformance : public ::testing::Test {
 protected:
  void SetUp() override { store_ = factory_.Make(); }

  // Makes the key, or opens it if it exists, with the given rights, and returns the handle. A
  // failed create is only recorded, so a caller must not rely on the handle after one.
  RegKey Create(RegRoot root, std::u16string_view path,
                RegSam access = KEY_ALL_ACCESS) {
    RegKey key;
    EXPECT_EQ(store_->CreateKey(root, path, access, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  // Returns the raw status for the caller to compare, and checks that the handle is open exactly
  // when the status is ERROR_SUCCESS. The handle is moved out only when out is given; otherwise it
  // is dropped on return.
  LSTATUS Open(RegRoot root, std::u16string_view path,
               RegSam access = KEY_ALL_ACCESS, RegKey* out = nullptr) {
    RegKey key;
    LSTATUS s = store_->OpenKey(root, path, access, &key);
    EXPECT_EQ(key.is_open(), s == ERROR_SUCCESS);
    if (out) *out = std::move(key);
    return s;
  }
  // Opens with KEY_READ alone, so every use also checks that a read-only handle may list subkeys.
  std::vector<std::u16string> SubKeys(RegRoot root, std::u16string_view path) {
    RegKey key;
    std::vector<std::u16string> names;
    EXPECT_EQ(Open(root, path, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key.EnumSubKeys(&names), ERROR_SUCCESS);
    return names;
  }
  // Keeps only the names, in the order EnumValues gives them, because the ordering and count
  // checks compare that order.
  std::vector<std::u16string> ValueNames(const RegKey& key) {
    std::vector<RegNamedValue> values;
    EXPECT_EQ(key.EnumValues(&values), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    for (const RegNamedValue& v : values) names.push_back(v.name);
    return names;
  }

  // The fixture default-constructs the factory, so a factory type needs a default constructor.
  Factory factory_;
  std::unique_ptr<SettingsStore> store_;
};

TYPED_TEST_SUITE_P(SettingsStoreConformance);

// Open must return ERROR_FILE_NOT_FOUND both for a missing key and for its missing parent.
// CreateKey makes every missing parent at once and sets created only when the named key itself was
// new. The empty path opens the root itself.
TYPED_TEST_P(SettingsStoreConformance, OpenNeverCreatesCreateTellsIfMade) {
  const std::u16string path = u"Software\\Corvane\\Mirelo";
  EXPECT_EQ(this->Open(RegRoot::kCurrentUser, path), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(this->Open(RegRoot::kCurrentUser, u"Software\\Corvane"),
            ERROR_FILE_NOT_FOUND);
  RegKey key;
  bool created = false;
  ASSERT_EQ(this->store_->CreateKey(RegRoot::kCurrentUser, path, KEY_ALL_ACCESS,
                                    &key, &created),
            ERROR_SUCCESS);
  EXPECT_TRUE(created);
  // Creating the same path again succeeds, and created now comes back false.
  ASSERT_EQ(this->store_->CreateKey(RegRoot::kCurrentUser, path, KEY_ALL_ACCESS,
                                    &key, &created),
            ERROR_SUCCESS);
  EXPECT_FALSE(created);
  ASSERT_EQ(this->store_->CreateKey(RegRoot::kCurrentUser, u"Software",
                                    KEY_ALL_ACCESS, &key, &created),
            ERROR_SUCCESS);
  EXPECT_FALSE(created) << "parents were made with the key";
  EXPECT_EQ(this->Open(RegRoot::kCurrentUser, path), ERROR_SUCCESS);
  EXPECT_EQ(this->Open(RegRoot::kCurrentUser, u""), ERROR_SUCCESS);
}

// Lookups fold case beyond ASCII as well, so Ä and ä match. A stored name keeps the spelling from
// its first create, and the subkey listing shows that spelling.
TYPED_TEST_P(SettingsStoreConformance, NamesAreCaseInsensitiveKeepSpelling) {
  RegKey key = this->Create(RegRoot::kCurrentUser, u"Software\\Corvane\\Ärger");
  EXPECT_EQ(this->Open(RegRoot::kCurrentUser, u"SOFTWARE\\corvane\\äRGER"),
            ERROR_SUCCESS);
  bool created = true;
  RegKey again;
  ASSERT_EQ(this->store_->CreateKey(RegRoot::kCurrentUser,
                                    u"software\\CORVANE\\ärger", KEY_ALL_ACCESS,
                                    &again, &created),
            ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(this->SubKeys(RegRoot::kCurrentUser, u"software\\corvane"),
            std::vector<std::u16string>{u"Ärger"});

  const uint8_t one[] = {1, 0, 0, 0};
  const uint8_t two[] = {2, 0, 0, 0};
  ASSERT_EQ(key.SetValue(u"SkipTime", REG_DWORD, one), ERROR_SUCCESS);
  // Writing through a second handle with another spelling replaces the same value. A read through
  // the first handle gets two, and only the name SkipTime stays listed.
  ASSERT_EQ(again.SetValue(u"SKIPTIME", REG_DWORD, two), ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(key.QueryValue(u"skiptime", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.data, std::vector<uint8_t>(two, two + 4));
  EXPECT_EQ(this->ValueNames(key), std::vector<std::u16string>{u"SkipTime"})
      << "one value, spelled as first created";
}

// Values round-trip as plain bytes. An unknown type number, odd lengths, zero bytes inside the
// data, an empty buffer and 200000 bytes all come back unchanged, so the store must not add or
// strip a string terminator.
TYPED_TEST_P(SettingsStoreConformance, ValuesKeepTypeAndBytes) {
  static const struct {
    const char* label;
    RegType type;
    std::vector<uint8_t> data;
  } kCases[] = {
      {"REG_SZ with terminator", REG_SZ, {'0', 0, 'C', 0, 0, 0}},
      {"REG_SZ without terminator", REG_SZ, {'0', 0, 'C', 0}},
      {"odd length", REG_EXPAND_SZ, {'%', 0, 'A'}},
      {"empty", REG_SZ, {}},
      {"empty binary", REG_BINARY, {}},
      {"zero bytes inside", REG_BINARY, {0, 0, 0xFF, 0, 0x80}},
      {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {"unknown type number", 0x12345678u, {9, 8, 7}},
      {"large", REG_BINARY, std::vector<uint8_t>(200000, 0xA5)},
  };
  RegKey key = this->Create(RegRoot::kCurrentUser, u"Software\\Values");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Every row writes the same name v, so each read also shows that the previous type and size
    // were replaced, not merged.
    ASSERT_EQ(key.SetValue(u"v", c.type, c.data), ERROR_SUCCESS);
    RegValue value;
    ASSERT_EQ(key.QueryValue(u"v", &value), ERROR_SUCCESS);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, c.data);
  }
}

// The empty name is the key's default value. It is absent on a new key and is stored like any
// other value. It is listed before AppID because the empty string sorts first. Deleting it a
// second time gives ERROR_FILE_NOT_FOUND.
TYPED_TEST_P(SettingsStoreConformance, DefaultValueHasTheEmptyName) {
  RegKey key = this->Create(RegRoot::kClassesRoot, u"kyx_parlo.KyxParloBho");
  RegValue value;
  EXPECT_EQ(key.QueryValue(u"", &value), ERROR_FILE_NOT_FOUND);
  const uint8_t text[] = {'K', 0, 0, 0};
  ASSERT_EQ(key.SetValue(u"", REG_SZ, text), ERROR_SUCCESS);
  ASSERT_EQ(key.QueryValue(u"", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.data.size(), 4u);
  ASSERT_EQ(key.SetValue(u"AppID", REG_SZ, text), ERROR_SUCCESS);
  EXPECT_EQ(this->ValueNames(key),
            (std::vector<std::u16string>{u"", u"AppID"}));
  ASSERT_EQ(key.DeleteValue(u""), ERROR_SUCCESS);
  EXPECT_EQ(key.QueryValue(u"", &value), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.DeleteValue(u""), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.DeleteValue(u"absent"), ERROR_FILE_NOT_FOUND);
}

// Subkeys and values are listed in case-folded name order, not in insertion order or raw code-unit
// order. Folded, the order is A, a1, b, C; raw UTF-16 would give A, C, a1, b.
TYPED_TEST_P(SettingsStoreConformance, EnumerationIsOrderedByFoldedName) {
  for (const char16_t* name : {u"b", u"C", u"A", u"a1"}) {
    this->Create(RegRoot::kLocalMachine,
                 std::u16string(u"Software\\Order\\") + name);
  }
  EXPECT_EQ(this->SubKeys(RegRoot::kLocalMachine, u"Software\\Order"),
            (std::vector<std::u16string>{u"A", u"a1", u"b", u"C"}));
  EXPECT_TRUE(
      this->SubKeys(RegRoot::kLocalMachine, u"Software\\Order\\b").empty());

  // The index loop of the platform.
  RegKey key;
  ASSERT_EQ(
      this->Open(RegRoot::kLocalMachine, u"Software\\Order", KEY_READ, &key),
      ERROR_SUCCESS);
  std::vector<std::u16string> looped;
  std::u16string name;
  LSTATUS s;
  // The loop stops at the first status that is not ERROR_SUCCESS. That status must be
  // ERROR_NO_MORE_ITEMS, and exactly the four names must come before it.
  for (size_t i = 0; (s = key.EnumKey(i, &name)) == ERROR_SUCCESS; ++i) {
    looped.push_back(name);
  }
  EXPECT_EQ(s, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(looped, (std::vector<std::u16string>{u"A", u"a1", u"b", u"C"}));
  RegNamedValue value;
  EXPECT_EQ(key.EnumValue(0, &value), ERROR_NO_MORE_ITEMS);
  // The values are added through a second handle while key stays open, so enumerating through key
  // must see writes made after key was opened.
  RegKey writable = this->Create(RegRoot::kLocalMachine, u"Software\\Order");
  const uint8_t data[] = {1};
  ASSERT_EQ(writable.SetValue(u"z", REG_BINARY, data), ERROR_SUCCESS);
  ASSERT_EQ(writable.SetValue(u"Y", REG_BINARY, data), ERROR_SUCCESS);
  ASSERT_EQ(key.EnumValue(0, &value), ERROR_SUCCESS);
  EXPECT_EQ(value.name, u"Y");
  ASSERT_EQ(key.EnumValue(1, &value), ERROR_SUCCESS);
  EXPECT_EQ(value.name, u"z");
  EXPECT_EQ(key.EnumValue(2, &value), ERROR_NO_MORE_ITEMS);
}

// DeleteKey removes only a key without subkeys; values do not stop it. A key with children gives
// ERROR_ACCESS_DENIED and a missing key gives ERROR_FILE_NOT_FOUND. A root, named by the empty
// path, is refused in every hive tried here.
TYPED_TEST_P(SettingsStoreConformance, DeleteKeyRefusesKeysWithSubkeys) {
  RegKey leaf = this->Create(RegRoot::kCurrentUser, u"Software\\A\\B");
  const uint8_t data[] = {1};
  ASSERT_EQ(leaf.SetValue(u"x", REG_BINARY, data), ERROR_SUCCESS);
  SettingsStore& store = *this->store_;
  EXPECT_EQ(store.DeleteKey(RegRoot::kCurrentUser, u"Software\\A"),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.DeleteKey(RegRoot::kCurrentUser, u"Software\\A\\B"),
            ERROR_SUCCESS);
  EXPECT_EQ(store.DeleteKey(RegRoot::kCurrentUser, u"Software\\A\\B"),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.DeleteKey(RegRoot::kCurrentUser, u"Software\\A"),
            ERROR_SUCCESS);
  EXPECT_EQ(store.DeleteKey(RegRoot::kCurrentUser, u""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.DeleteKey(RegRoot::kClassesRoot, u""), ERROR_ACCESS_DENIED);
  // A key made again under the same name starts without values.
  RegKey again = this->Create(RegRoot::kCurrentUser, u"Software\\A\\B");
  RegValue value;
  EXPECT_EQ(again.QueryValue(u"x", &value), ERROR_FILE_NOT_FOUND);
}

// DeleteTree removes a key with all its subkeys and values and leaves the parent (CLSID) in place.
// It gives ERROR_FILE_NOT_FOUND once the key is gone and ERROR_ACCESS_DENIED for a root.
TYPED_TEST_P(SettingsStoreConformance, DeleteTreeRemovesEverythingBelow) {
  const std::u16string clsid = u"CLSID\\{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}";
  RegKey server =
      this->Create(RegRoot::kClassesRoot, clsid + u"\\InprocServer32");
  this->Create(RegRoot::kClassesRoot, clsid + u"\\Programmable");
  const uint8_t text[] = {'A', 0, 0, 0};
  ASSERT_EQ(server.SetValue(u"ThreadingModel", REG_SZ, text), ERROR_SUCCESS);
  // The handle to the deleted key itself is held across DeleteTree so that its later calls can be
  // checked as well.
  RegKey parent_handle;
  ASSERT_EQ(
      this->Open(RegRoot::kClassesRoot, clsid, KEY_ALL_ACCESS, &parent_handle),
      ERROR_SUCCESS);

  SettingsStore& store = *this->store_;
  EXPECT_EQ(store.DeleteTree(RegRoot::kClassesRoot, clsid), ERROR_SUCCESS);
  EXPECT_EQ(this->Open(RegRoot::kClassesRoot, clsid), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(this->Open(RegRoot::kClassesRoot, u"CLSID"), ERROR_SUCCESS);
  EXPECT_EQ(store.DeleteTree(RegRoot::kClassesRoot, clsid),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store.DeleteTree(RegRoot::kClassesRoot, u""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(store.DeleteTree(RegRoot::kLocalMachine, u""), ERROR_ACCESS_DENIED);

  // Open handles of deleted keys stay deleted, even when the path is made
  // again.
  this->Create(RegRoot::kClassesRoot, clsid + u"\\InprocServer32");
  RegValue value;
  // Reads, writes and listing all give ERROR_KEY_DELETED, both on the subkey handle and on the
  // handle to the deleted parent.
  EXPECT_EQ(server.QueryValue(u"ThreadingModel", &value), ERROR_KEY_DELETED);
  EXPECT_EQ(server.SetValue(u"x", REG_SZ, text), ERROR_KEY_DELETED);
  std::vector<std::u16string> names;
  EXPECT_EQ(parent_handle.EnumSubKeys(&names), ERROR_KEY_DELETED);
}

// A handle is limited to the rights it was opened with. KEY_QUERY_VALUE allows reading values but
// not writing, deleting or listing subkeys. KEY_SET_VALUE allows writing but not reading. A denied
// call gives ERROR_ACCESS_DENIED.
TYPED_TEST_P(SettingsStoreConformance, HandleRightsAreChecked) {
  this->Create(RegRoot::kCurrentUser, u"Software\\Rights");
  RegKey reader;
  ASSERT_EQ(this->Open(RegRoot::kCurrentUser, u"Software\\Rights",
                       KEY_QUERY_VALUE, &reader),
            ERROR_SUCCESS);
  const uint8_t data[] = {1, 0, 0, 0};
  EXPECT_EQ(reader.SetValue(u"v", REG_DWORD, data), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reader.DeleteValue(u"v"), ERROR_ACCESS_DENIED);
  std::vector<std::u16string> names;
  EXPECT_EQ(reader.EnumSubKeys(&names), ERROR_ACCESS_DENIED);

  RegKey writer;
  ASSERT_EQ(this->Open(RegRoot::kCurrentUser, u"Software\\Rights",
                       KEY_SET_VALUE, &writer),
            ERROR_SUCCESS);
  EXPECT_EQ(writer.SetValue(u"v", REG_DWORD, data), ERROR_SUCCESS);
  RegValue value;
  EXPECT_EQ(writer.QueryValue(u"v", &value), ERROR_ACCESS_DENIED);
  // The reader sees the value the writer stored, so rights limit what a handle may do, not what
  // data it sees.
  EXPECT_EQ(reader.QueryValue(u"v", &value), ERROR_SUCCESS);

  // A closed handle gives ERROR_INVALID_HANDLE instead of checking rights.
  writer.Close();
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(writer.SetValue(u"v", REG_DWORD, data), ERROR_INVALID_HANDLE);
}

// Key paths split on backslashes. An empty component, from a leading, trailing or doubled
// backslash, gives ERROR_BAD_PATHNAME. A zero character, a lone surrogate or a component of 256
// units gives ERROR_INVALID_PARAMETER. A component of 255 units, or one holding a valid surrogate
// pair, is accepted.
TYPED_TEST_P(SettingsStoreConformance, MalformedPathsAndNames) {
  static const struct {
    const char* label;
    std::u16string path;
    LSTATUS status;
  } kCases[] = {
      {"leading backslash", u"\\Software", ERROR_BAD_PATHNAME},
      {"trailing backslash", u"Software\\", ERROR_BAD_PATHNAME},
      {"doubled backslash", u"Software\\\\X", ERROR_BAD_PATHNAME},
      {"component of 256", u"Software\\" + std::u16string(256, u'k'),
       ERROR_INVALID_PARAMETER},
      {"zero character", std::u16string(u"Soft\0ware", 9),
       ERROR_INVALID_PARAMETER},
      {"lone surrogate", u"Software\\\xD800x", ERROR_INVALID_PARAMETER},
      {"component of 255", u"Software\\" + std::u16string(255, u'k'),
       ERROR_SUCCESS},
      {"non-BMP character", u"Software\\\U0001F600", ERROR_SUCCESS},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    RegKey key;
    EXPECT_EQ(this->store_->CreateKey(RegRoot::kCurrentUser, c.path,
                                      KEY_ALL_ACCESS, &key, nullptr),
              c.status);
    // A failed create must leave the handle closed.
    EXPECT_EQ(key.is_open(), c.status == ERROR_SUCCESS);
  }
  // Value names follow their own rules. 16383 units pass and 16384 fail, a zero character fails,
  // and a backslash is an ordinary character because a value name is not a path.
  RegKey key = this->Create(RegRoot::kCurrentUser, u"Software\\Names");
  const uint8_t data[] = {1};
  EXPECT_EQ(key.SetValue(std::u16string(u"a\0b", 3), REG_BINARY, data),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key.SetValue(std::u16string(16384, u'n'), REG_BINARY, data),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key.SetValue(std::u16string(16383, u'n'), REG_BINARY, data),
            ERROR_SUCCESS);
  EXPECT_EQ(key.SetValue(u"back\\slash is fine", REG_BINARY, data),
            ERROR_SUCCESS);
}

// Each classes root maps onto the Software\Classes key of one hive. Keys made through kClassesRoot
// appear under the machine hive, and keys made through kClassesRootUser appear under the current
// user's hive. Neither root sees the other's keys, and the two hives share nothing.
TYPED_TEST_P(SettingsStoreConformance, RootsMapOntoTheirHives) {
  // The classes roots exist in a new store.
  EXPECT_EQ(this->Open(RegRoot::kClassesRoot, u""), ERROR_SUCCESS);
  EXPECT_EQ(this->Open(RegRoot::kClassesRootUser, u""), ERROR_SUCCESS);

  this->Create(RegRoot::kClassesRoot, u"AppID\\kyx_parlo.DLL");
  this->Create(RegRoot::kClassesRootUser, u"AppID\\vey_lumeno.DLL");
  this->Create(RegRoot::kLocalMachine, u"Software\\MachineOnly");
  this->Create(RegRoot::kCurrentUser, u"Software\\UserOnly");

  struct Expect {
    RegRoot root;
    const char16_t* path;
    LSTATUS status;
  };
  static const Expect kCases[] = {
      {RegRoot::kLocalMachine, u"Software\\Classes\\AppID\\kyx_parlo.DLL",
       ERROR_SUCCESS},
      {RegRoot::kCurrentUser, u"Software\\Classes\\AppID\\kyx_parlo.DLL",
       ERROR_FILE_NOT_FOUND},
      {RegRoot::kClassesRootUser, u"AppID\\kyx_parlo.DLL",
       ERROR_FILE_NOT_FOUND},
      {RegRoot::kCurrentUser, u"Software\\Classes\\AppID\\vey_lumeno.DLL",
       ERROR_SUCCESS},
      {RegRoot::kClassesRoot, u"AppID\\vey_lumeno.DLL", ERROR_FILE_NOT_FOUND},
      {RegRoot::kCurrentUser, u"Software\\MachineOnly", ERROR_FILE_NOT_FOUND},
      {RegRoot::kLocalMachine, u"Software\\UserOnly", ERROR_FILE_NOT_FOUND},
      {RegRoot::kLocalMachine, u"Software\\MachineOnly", ERROR_SUCCESS},
  };
  for (const Expect& c : kCases) {
    // The root is traced by its number so that a failing row can be told apart.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.root));
    EXPECT_EQ(this->Open(c.root, c.path), c.status);
  }
  // The user hive's Software key holds only Classes and UserOnly, so MachineOnly stayed in the
  // machine hive.
  EXPECT_EQ(this->SubKeys(RegRoot::kCurrentUser, u"Software"),
            (std::vector<std::u16string>{u"Classes", u"UserOnly"}));
}

// After the store object is destroyed, a handle still reads and writes the same tree.
TYPED_TEST_P(SettingsStoreConformance, HandlesOutliveTheStoreObject) {
  RegKey key = this->Create(RegRoot::kCurrentUser, u"Software\\Kept");
  this->store_.reset();
  const uint8_t data[] = {7};
  EXPECT_EQ(key.SetValue(u"v", REG_BINARY, data), ERROR_SUCCESS);
  RegValue value;
  EXPECT_EQ(key.QueryValue(u"v", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.data, std::vector<uint8_t>{7});
}

// Four threads each create the same key and write 50 distinct names at the same time. Finding 4 ×
// 50 = 200 names afterwards shows that no write was lost and that concurrent creates of one path
// all succeed.
TYPED_TEST_P(SettingsStoreConformance, ThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // On a failed create the thread records the failure and returns, because a fatal assertion
    // would only leave this lambda.
    threads.emplace_back([this, t] {
      RegKey key;
      if (this->store_->CreateKey(RegRoot::kCurrentUser, u"Software\\Threads",
                                  KEY_ALL_ACCESS, &key,
                                  nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "create failed";
        return;
      }
      for (int i = 0; i < kWrites; ++i) {
        // Names such as 0-0 to 3-49 are ASCII, so copying the bytes one by one into char16_t gives
        // the same text.
        std::string name = std::to_string(t) + "-" + std::to_string(i);
        const uint8_t data[] = {static_cast<uint8_t>(i)};
        EXPECT_EQ(key.SetValue(std::u16string(name.begin(), name.end()),
                               REG_BINARY, data),
                  ERROR_SUCCESS);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  RegKey key;
  ASSERT_EQ(
      this->Open(RegRoot::kCurrentUser, u"Software\\Threads", KEY_READ, &key),
      ERROR_SUCCESS);
  EXPECT_EQ(this->ValueNames(key).size(), size_t{kThreads * kWrites});
}

// Every TYPED_TEST_P of the suite is listed here, as GoogleTest requires before the suite can be
// instantiated.
REGISTER_TYPED_TEST_SUITE_P(
    SettingsStoreConformance, OpenNeverCreatesCreateTellsIfMade,
    NamesAreCaseInsensitiveKeepSpelling, ValuesKeepTypeAndBytes,
    DefaultValueHasTheEmptyName, EnumerationIsOrderedByFoldedName,
    DeleteKeyRefusesKeysWithSubkeys, DeleteTreeRemovesEverythingBelow,
    HandleRightsAreChecked, MalformedPathsAndNames, RootsMapOntoTheirHives,
    HandlesOutliveTheStoreObject, ThreadsWritingAtOnceLoseNothing);

}  // namespace corvane

#endif  // PLATFORM_MEMORY_SETTINGS_STORE_SETTINGS_STORE_CONFORMANCE_H_
