/*
 * Checks the updater's reads and defaults, its 125-character buffer, and making and storing the
 * client id. It also checks that the form-fill add-on reads an id the updater stored and that
 * store or UUID failures leave no key behind.
 */
#include "core/identity/updater_identity.h"

#include "core/identity/addon_identity.h"
#include "core/identity/registry_value.h"
#include "gtest/gtest.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"

namespace corvane {
namespace {

void PutText(SettingsStore& store, std::u16string_view name,
             std::u16string_view text, RegType type = REG_SZ) {
  RegKey key;
  ASSERT_EQ(store.CreateKey(RegRoot::kCurrentUser, kMireloKeyPath,
                            KEY_ALL_ACCESS, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteStringValue(key, name, text, type), ERROR_SUCCESS);
}

TEST(UpdaterIdentityTest, VersionAndSiteCodeWithDefaults) {
  static const struct {
    const char* label;
    // The same text is written as both the version and the site code, so one table checks both
    // defaults.
    const char16_t* stored;  // null: value absent
    RegType type;
    const char16_t* version;
    const char16_t* site_code;
  } kCases[] = {
      {"absent", nullptr, REG_SZ, u"0.0.0.0", u"ZR"},
      {"present", u"1.3.8.0", REG_SZ, u"1.3.8.0", u"1.3.8.0"},
      {"empty", u"", REG_SZ, u"0.0.0.0", u"ZR"},
      {"type not checked", u"2.0.0.1", REG_BINARY, u"2.0.0.1", u"2.0.0.1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    MemorySettingsStore store;
    if (c.stored) {
      PutText(store, kVersionValue, c.stored, c.type);
      PutText(store, kSiteCodeValue, c.stored, c.type);
    }
    EXPECT_EQ(ReadUpdaterInstalledVersion(store), c.version);
    EXPECT_EQ(ReadUpdaterSiteCode(store), c.site_code);
  }
}

TEST(UpdaterIdentityTest, ReadsWithBufferOf125Characters) {
  MemorySettingsStore store;
  PutText(store, kVersionValue, std::u16string(124, u'9'));
  EXPECT_EQ(ReadUpdaterInstalledVersion(store), std::u16string(124, u'9'));
  PutText(store, kVersionValue, std::u16string(125, u'9'));
  EXPECT_EQ(ReadUpdaterInstalledVersion(store), u"0.0.0.0");
  // A text that does not fit the add-ons' 40 characters fits the updater.
  PutText(store, kClientIdValue, std::u16string(60, u'c'));
  FakeUuidSource uuids;
  EXPECT_EQ(ReadOrMakeUpdaterClientId(store, uuids), std::u16string(60, u'c'));
  EXPECT_EQ(uuids.made(), 0u);
}

TEST(UpdaterIdentityTest, MakesClientIdCreatingTheKey) {
  MemorySettingsStore store;
  FakeUuidSource uuids;
  std::u16string first = ReadOrMakeUpdaterClientId(store, uuids);
  // The first id of a fresh fake, created together with the key.
  EXPECT_EQ(first, u"ab000000-0000-4000-8000-000000000001");
  EXPECT_EQ(ReadOrMakeUpdaterClientId(store, uuids), first)
      << "a later report carries the same id";
  EXPECT_EQ(uuids.made(), 1u);
  // The form-fill add-on reads the id the updater stored.
  EXPECT_EQ(ReadAddOnIdentity(store, uuids, kFormFillIdentityKey).client_id,
            first);
}

TEST(UpdaterIdentityTest, FailuresLeaveTheIdUnstored) {
  MemorySettingsStore store;
  FakeUuidSource uuids;
  // With key creation failing, the id is still made and returned, but nothing is written, so the
  // key is absent afterwards.
  store.SetFaults({.fail_create = true});
  std::u16string id = ReadOrMakeUpdaterClientId(store, uuids);
  EXPECT_FALSE(id.empty()) << "the made id is still used for this report";
  store.SetFaults({});
  RegKey key;
  EXPECT_EQ(
      store.OpenKey(RegRoot::kCurrentUser, kMireloKeyPath, KEY_READ, &key),
      ERROR_FILE_NOT_FOUND);

  uuids.set_fail(true);
  // A failing UUID source gives the empty id and still creates no key.
  EXPECT_EQ(ReadOrMakeUpdaterClientId(store, uuids), u"");
  EXPECT_EQ(
      store.OpenKey(RegRoot::kCurrentUser, kMireloKeyPath, KEY_READ, &key),
      ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace corvane
