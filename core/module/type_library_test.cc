/*
 * Tests TypeLibrary on a library with two interfaces, one with three methods and one with none.
 * The tests check that method names map to slot DISPIDs without regard to letter case. They check
 * the right error for an unknown name, an unknown interface and a null out pointer, and that
 * descriptions, version text and the default locale come out as expected. They also check that the
 * registration script writes exactly the expected TypeLib and Interface keys and that
 * unregistering leaves only the NoRemove parents.
 */
#include "core/module/type_library.h"

#include <gtest/gtest.h>

#include "core/module/registry_script.h"
#include "core/module/settings_dump.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

constexpr IID kFirst = MakeGuid("11111111-0000-4000-8000-000000000001");
constexpr IID kEmpty = MakeGuid("11111111-0000-4000-8000-000000000002");
// kMissing is not described by the library, so lookups against it must give
// DISP_E_UNKNOWNINTERFACE.
constexpr IID kMissing = MakeGuid("11111111-0000-4000-8000-000000000003");

// Version and locale are left at their defaults (1, 0 and 0x409), which the version-text and
// registration checks rely on.
TypeLibrary Library() {
  return TypeLibrary{
      .name = u"demoLib",
      .libid = MakeGuid("22222222-0000-4000-8000-000000000001"),
      .help_string = u"demo 1.0 형식 라이브러리",
      .interfaces = {{u"IFirst", kFirst, {u"Open", u"Close", u"GetName"}},
                     {u"IEmpty", kEmpty, {}}},
      .coclasses = {}};
}

TEST(TypeLibraryTest, NamesMapToSlotDispIds) {
  const TypeLibrary library = Library();
  static const struct {
    IID iid;
    std::u16string_view name;
    HRESULT result;
    DISPID id;
  } kCases[] = {
      {kFirst, u"Open", S_OK, 0x60020000},
      {kFirst, u"close", S_OK, 0x60020001},
      {kFirst, u"GETNAME", S_OK, 0x60020002},
      {kFirst, u"Opened", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {kFirst, u"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {kEmpty, u"Open", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {kMissing, u"Open", DISP_E_UNKNOWNINTERFACE, DISPID_UNKNOWN},
  };
  for (const auto& c : kCases) {
    // The id starts at 7 so every case shows the call overwrote it, including the failures.
    DISPID id = 7;
    EXPECT_EQ(library.GetIDsOfNames(c.iid, c.name, &id), c.result);
    EXPECT_EQ(id, c.id);
  }
  EXPECT_EQ(library.GetIDsOfNames(kFirst, u"Open", nullptr), E_POINTER);
}

TEST(TypeLibraryTest, DescriptionsAndVersion) {
  const TypeLibrary library = Library();
  ASSERT_NE(library.FindInterface(kFirst), nullptr);
  EXPECT_EQ(TypeLibrary::Description(*library.FindInterface(kFirst)),
            u"IFirst 인터페이스");
  EXPECT_EQ(library.VersionText(), "1.0");
  EXPECT_EQ(library.lcid, 0x409u);
}

TEST(TypeLibraryTest, RegistrationWritesTypeLibAndInterfacesAndRemovesThem) {
  MemorySettingsStore store;
  const TypeLibrary library = Library();
  // Only MODULE and MODULEDIR are given, because the library script uses no other replacement.
  const ScriptReplacements replacements = {{u"MODULE", u"/opt/demo/demo.so"},
                                           {u"MODULEDIR", u"/opt/demo"}};
  ASSERT_EQ(RunRegistryScriptText(library.RegistrationScript(), replacements,
                                  store, true, false),
            S_OK);
  // The lines are in sorted order, and an empty name after '|' marks a key's default value.
  const std::vector<std::string> expected = {
      "Interface",
      "Interface\\{11111111-0000-4000-8000-000000000001}",
      "Interface\\{11111111-0000-4000-8000-000000000001}\\ProxyStubClsid32",
      "Interface\\{11111111-0000-4000-8000-000000000001}\\ProxyStubClsid32|="
      "REG_SZ:{00020424-0000-0000-C000-000000000046}",
      "Interface\\{11111111-0000-4000-8000-000000000001}\\TypeLib",
      "Interface\\{11111111-0000-4000-8000-000000000001}\\TypeLib|="
      "REG_SZ:{22222222-0000-4000-8000-000000000001}",
      "Interface\\{11111111-0000-4000-8000-000000000001}\\TypeLib|"
      "Version=REG_SZ:1.0",
      "Interface\\{11111111-0000-4000-8000-000000000001}|=REG_SZ:IFirst",
      "Interface\\{11111111-0000-4000-8000-000000000002}",
      "Interface\\{11111111-0000-4000-8000-000000000002}\\ProxyStubClsid32",
      "Interface\\{11111111-0000-4000-8000-000000000002}\\ProxyStubClsid32|="
      "REG_SZ:{00020424-0000-0000-C000-000000000046}",
      "Interface\\{11111111-0000-4000-8000-000000000002}\\TypeLib",
      "Interface\\{11111111-0000-4000-8000-000000000002}\\TypeLib|="
      "REG_SZ:{22222222-0000-4000-8000-000000000001}",
      "Interface\\{11111111-0000-4000-8000-000000000002}\\TypeLib|"
      "Version=REG_SZ:1.0",
      "Interface\\{11111111-0000-4000-8000-000000000002}|=REG_SZ:IEmpty",
      "TypeLib",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\409",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\409\\linux",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\409\\linux|="
      "REG_SZ:/opt/demo/demo.so",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\FLAGS",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\FLAGS|=REG_SZ:0",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\HELPDIR",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0\\HELPDIR|="
      "REG_SZ:/opt/demo",
      "TypeLib\\{22222222-0000-4000-8000-000000000001}\\1.0|=REG_SZ:demo 1.0 "
      "형식 라이브러리",
  };
  // The classes-root dump must contain exactly these lines, with nothing extra written.
  EXPECT_EQ(DumpSettings(store, RegRoot::kClassesRoot), expected);
  ASSERT_EQ(RunRegistryScriptText(library.RegistrationScript(), replacements,
                                  store, false, false),
            S_OK);
  // After unregistration only the NoRemove parents TypeLib and Interface remain.
  EXPECT_EQ(DumpSettings(store, RegRoot::kClassesRoot),
            (std::vector<std::string>{"Interface", "TypeLib"}));
}

}  // namespace
}  // namespace corvane
