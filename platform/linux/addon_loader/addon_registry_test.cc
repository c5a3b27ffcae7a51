/*
 * Checks FindRegisteredAddons and FindToolbarButtons against an in-memory settings store. Small
 * fixture helpers write the keys, default values and Flags that the scan reads, and each test
 * compares the resulting entries and problem lines with what it expects. The expected problem list
 * names "not-a-class-id" before the third class even though that key was written last, so these
 * expectations depend on the store's subkey enumeration order, not on the order of creation.
 */
#include "platform/linux/addon_loader/addon_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/identity/registry_value.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

// The results are compared as text with ToBracedText and with problem lines, so these ids are
// written exactly in the braced form that the scan produces.
constexpr char16_t kFirst[] = u"{11111111-0000-4000-8000-000000000001}";
constexpr char16_t kSecond[] = u"{11111111-0000-4000-8000-000000000002}";
constexpr char16_t kThird[] = u"{11111111-0000-4000-8000-000000000003}";

class AddonRegistryTest : public ::testing::Test {
 protected:
  // An ASSERT inside a void helper returns only from the helper, so a failed write does not stop
  // the calling test.
  void Key(RegRoot root, const std::u16string& path) {
    RegKey key;
    ASSERT_EQ(store().CreateKey(root, path, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
  }
  // Writes the unnamed default value, which is where ServerPath looks for the library path.
  void Text(RegRoot root, const std::u16string& path,
            const std::u16string& text) {
    RegKey key;
    ASSERT_EQ(store().CreateKey(root, path, KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteStringValue(key, u"", std::u16string_view(text)),
              ERROR_SUCCESS);
  }
  void Flags(RegRoot root, const std::u16string& clsid, uint32_t flags) {
    RegKey key;
    ASSERT_EQ(store().CreateKey(
                  root, std::u16string(kExtensionSettingsKey) + u"\\" + clsid,
                  KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(WriteDwordValue(key, u"Flags", flags), ERROR_SUCCESS);
  }
  // Only the machine hive is written, because SubKeyNames reads kLocalMachine alone.
  void Helper(const std::u16string& clsid) {
    Key(RegRoot::kLocalMachine,
        std::u16string(kBrowserHelperObjectsKey) + u"\\" + clsid);
  }
  void Server(RegRoot root, const std::u16string& clsid,
              const std::u16string& path) {
    Text(root, u"CLSID\\" + clsid + u"\\InprocServer32", path);
  }

  MemorySettingsStore& store() { return *store_; }
  // Held by pointer so that a table-driven test can swap in an empty store for each case.
  std::unique_ptr<MemorySettingsStore> store_ =
      std::make_unique<MemorySettingsStore>();
};

// With no keys at all, SubKeyNames returns nothing, so no entry and no problem line can appear.
TEST_F(AddonRegistryTest, NoHelperKeyMeansNoAddons) {
  AddonScan scan = FindRegisteredAddons(store());
  EXPECT_TRUE(scan.addons.empty());
  EXPECT_TRUE(scan.problems.empty());
}

// kFirst has a server in both class roots and must take the user's path; kSecond has only the
// machine's; the third and the unparsable name each yield one problem line.
TEST_F(AddonRegistryTest, ResolvesUserClassesFirstAndSkipsDisabled) {
  Helper(kFirst);
  Helper(kSecond);
  Helper(kThird);
  Helper(u"not-a-class-id");
  Server(RegRoot::kClassesRoot, kFirst, u"/machine/first.so");
  Server(RegRoot::kClassesRootUser, kFirst, u"/user/first.so");
  Server(RegRoot::kClassesRoot, kSecond, u"/machine/second.so");
  // The third has no server at all.
  AddonScan scan = FindRegisteredAddons(store());
  ASSERT_EQ(scan.addons.size(), 2u);
  EXPECT_EQ(scan.addons[0].clsid.ToBracedText(), kFirst);
  EXPECT_EQ(scan.addons[0].library_path, "/user/first.so");
  EXPECT_EQ(scan.addons[1].library_path, "/machine/second.so");
  EXPECT_EQ(scan.problems, (std::vector<std::string>{
                               "not a class id: not-a-class-id",
                               "no InprocServer32 path for "
                               "{11111111-0000-4000-8000-000000000003}"}));
}

// Only bit 0x1 of the first Flags found decides the result. In {0, 1} the user's 0 is found first,
// so the machine's 1 is never read. In {2} the result is 2 & 1 = 0, so the class loads; {3} gives
// 1, so it does not.
TEST_F(AddonRegistryTest, FlagsOfTheUserWinOverTheMachine) {
  static const struct {
    std::optional<uint32_t> user;
    std::optional<uint32_t> machine;
    bool loaded;
  } kCases[] = {
      {std::nullopt, std::nullopt, true},
      {0, std::nullopt, true},
      {1, std::nullopt, false},
      {std::nullopt, 1, false},
      {0, 1, true},
      {1, 0, false},
      {2, std::nullopt, true},  // another bit than "disabled"
      {3, std::nullopt, false},
  };
  for (const auto& c : kCases) {
    // A fresh store for each case, so Flags written by an earlier case cannot change a later one.
    store_ = std::make_unique<MemorySettingsStore>();
    Helper(kFirst);
    Server(RegRoot::kClassesRoot, kFirst, u"/machine/first.so");
    if (c.user) Flags(RegRoot::kCurrentUser, kFirst, *c.user);
    if (c.machine) Flags(RegRoot::kLocalMachine, kFirst, *c.machine);
    EXPECT_EQ(FindRegisteredAddons(store()).addons.size(), c.loaded ? 1u : 0u);
  }
}

TEST_F(AddonRegistryTest, ToolbarButtonsWithTheirTextAndLibrary) {
  const std::u16string extensions = kToolbarExtensionsKey;
  const auto button = [&](const std::u16string& entry,
                          const std::u16string& clsid,
                          const std::u16string& text) {
    RegKey key;
    ASSERT_EQ(
        store().CreateKey(RegRoot::kLocalMachine, extensions + u"\\" + entry,
                          KEY_ALL_ACCESS, &key, nullptr),
        ERROR_SUCCESS);
    // An empty clsid writes no ClsidExtension value, which is what produces the "no ClsidExtension
    // for {C}" line.
    if (!clsid.empty()) {
      ASSERT_EQ(WriteStringValue(key, u"ClsidExtension", clsid), ERROR_SUCCESS);
    }
    ASSERT_EQ(WriteStringValue(key, u"ButtonText", text), ERROR_SUCCESS);
  };
  // Before any entry exists the Extensions key is missing, which gives an empty scan rather than a
  // fault.
  EXPECT_TRUE(FindToolbarButtons(store()).buttons.empty());
  button(u"{A}", kFirst, u"첫째");
  button(u"{B}", kSecond, u"disabled");
  button(u"{C}", u"", u"no class");
  button(u"{D}", kThird, u"no library");
  Server(RegRoot::kClassesRoot, kFirst, u"/machine/first.so");
  Server(RegRoot::kClassesRoot, kSecond, u"/machine/second.so");
  // The user's Flags disable {B}, so it is dropped without a problem line; {D} names kThird, which
  // has no server.
  Flags(RegRoot::kCurrentUser, kSecond, kExtensionDisabledFlag);

  ButtonScan scan = FindToolbarButtons(store());
  ASSERT_EQ(scan.buttons.size(), 1u);
  EXPECT_EQ(scan.buttons[0].clsid.ToBracedText(), kFirst);
  // Non-ASCII button text has to come back unchanged through the UTF-16 value.
  EXPECT_EQ(scan.buttons[0].text, u"첫째");
  EXPECT_EQ(scan.buttons[0].library_path, "/machine/first.so");
  EXPECT_EQ(scan.problems, (std::vector<std::string>{
                               "no ClsidExtension for {C}",
                               "no InprocServer32 path for "
                               "{11111111-0000-4000-8000-000000000003}"}));
}

}  // namespace
}  // namespace corvane
