/*
 * Tests ServerModule against an in-memory settings store. The tests check that registering twice
 * changes nothing more and that unregistering restores the store except for NoRemove parent keys.
 * They check that the install command line picks the per-user or machine classes root and that a
 * failed install removes what its partial registration wrote. They also check that registration
 * restores the thread locale and that class objects and string resources resolve.
 */
#include "core/module/server_module.h"

#include <gtest/gtest.h>

#include <clocale>

#include "base/com/com_object.h"
#include "core/module/settings_dump.h"
#include "platform/memory/settings_store/memory_settings_store.h"

namespace corvane {
namespace {

using Lines = std::vector<std::string>;

// The same CLSID is written literally in both scripts below, so the class entry and the scripts
// must agree on it.
constexpr CLSID kClsid = MakeGuid("5D000000-0000-4000-8000-000000000001");

// NoRemove keys survive unregistration, while ForceRemove keys are deleted with their subtrees;
// the HKLM Helpers entry is machine-wide even for a per-user install.
constexpr char kAppScript[] = R"(
HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'demo'
  }
}
HKLM
{
  NoRemove SOFTWARE
  {
    NoRemove Helpers
    {
      ForceRemove '{5D000000-0000-4000-8000-000000000001}' = s 'Demo'
    }
  }
}
)";

constexpr char kClassScript[] = R"(
HKCR
{
  demo.Thing.1 = s 'Thing Class'
  NoRemove CLSID
  {
    ForceRemove '{5D000000-0000-4000-8000-000000000001}' = s 'Thing Class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
    }
  }
}
)";

// This script refers to a replacement that Replacements never supplies, so running it fails; the
// tests expect DISP_E_EXCEPTION.
constexpr char kBrokenClassScript[] = "HKCR { Broken = s '%NOT_GIVEN%' }";

class CThing : public ComClass<CThing, IUnknown> {};

ServerDefinition Definition(std::string_view class_script) {
  ServerDefinition d;
  d.project_name = u"demo";
  d.app_id = MakeGuid("AA000000-0000-4000-8000-000000000001");
  d.app_id_script = kAppScript;
  // The class entry's creator makes a fresh CThing and hands back its IUnknown.
  d.classes = {{kClsid, u"Thing", class_script, [](ComPtr<IUnknown>* out) {
                  *out =
                      ComPtr<IUnknown>(MakeComObject<CThing>()->GetUnknown());
                  return S_OK;
                }}};
  d.type_library.name = u"demoLib";
  d.type_library.libid = MakeGuid("BB000000-0000-4000-8000-000000000001");
  d.type_library.help_string = u"demo 1.0";
  d.strings = {{kProjectNameStringId, u"demo"}};
  return d;
}

class ServerModuleTest : public ::testing::Test {
 protected:
  // The HKLM dump holds the classes-root writes under Software\Classes, as the expected lines
  // below show, and HKCU lines get a "HKCU:" prefix so per-user keys cannot be mistaken for
  // machine keys.
  Lines All() {
    Lines lines = DumpSettings(store_, RegRoot::kLocalMachine);
    for (const std::string& l : DumpSettings(store_, RegRoot::kCurrentUser)) {
      lines.push_back("HKCU:" + l);
    }
    return lines;
  }

  AddonModule module_{[] { return int64_t{0}; }};
  MemorySettingsStore store_;
};

TEST_F(ServerModuleTest, RegisterTwiceThenUnregisterLeavesTheStoreAsItWas) {
  ServerModule server(module_, Definition(kClassScript));
  const Lines before = All();
  ASSERT_EQ(server.RegisterServer(store_, u"/opt/demo/demo.so", false), S_OK);
  const Lines once = All();
  ASSERT_EQ(server.RegisterServer(store_, u"/opt/demo/demo.so", false), S_OK);
  // The second registration must produce exactly the same dump as the first.
  EXPECT_EQ(All(), once);
  ASSERT_EQ(server.UnregisterServer(store_, u"/opt/demo/demo.so", false), S_OK);
  // The NoRemove parents stay.
  Lines expected = before;
  // These are the NoRemove parents that registration created and unregistration leaves in place.
  for (const char* kept :
       {"Software\\Helpers", "Software\\Classes\\AppID",
        "Software\\Classes\\CLSID", "Software\\Classes\\Interface",
        "Software\\Classes\\TypeLib"}) {
    expected.push_back(kept);
  }
  // Both lists are sorted again because appending lines breaks the order DumpSettings gave them.
  std::sort(expected.begin(), expected.end());
  Lines after = All();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, expected);
}

TEST_F(ServerModuleTest, InstallWithUserPutsClassesPerUser) {
  static const struct {
    std::u16string_view command_line;
    bool per_user;
  } kCases[] = {
      {u"user", true}, {u"USER", true},   {u"User", true},
      {u"", false},    {u"users", false}, {u" user", false},
  };
  for (const auto& c : kCases) {
    // Each case gets a fresh store so keys from one case cannot satisfy the checks of the next.
    MemorySettingsStore store;
    ServerModule server(module_, Definition(kClassScript));
    ASSERT_EQ(server.Install(store, u"/opt/demo/demo.so", true, c.command_line),
              S_OK);
    RegKey key;
    const RegRoot wanted =
        c.per_user ? RegRoot::kClassesRootUser : RegRoot::kClassesRoot;
    const RegRoot other =
        c.per_user ? RegRoot::kClassesRoot : RegRoot::kClassesRootUser;
    const std::u16string clsid_key = u"CLSID\\" + kClsid.ToBracedText();
    EXPECT_EQ(store.OpenKey(wanted, clsid_key, KEY_READ, &key), ERROR_SUCCESS);
    // The class must appear only under the chosen root and never under the other one.
    EXPECT_EQ(store.OpenKey(other, clsid_key, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // HKLM entries are machine-wide either way.
    EXPECT_EQ(store.OpenKey(RegRoot::kLocalMachine,
                            u"SOFTWARE\\Helpers\\" + kClsid.ToBracedText(),
                            KEY_READ, &key),
              ERROR_SUCCESS);
    // Uninstalling with the same command line must remove the class from the same root it was
    // written to.
    ASSERT_EQ(
        server.Install(store, u"/opt/demo/demo.so", false, c.command_line),
        S_OK);
    EXPECT_EQ(store.OpenKey(wanted, clsid_key, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(ServerModuleTest, FailedInstallUnregistersWhatWasWritten) {
  ServerModule server(module_, Definition(kBrokenClassScript));
  const Lines before = All();
  // The application-id script runs first and succeeds, then the broken class script fails.
  EXPECT_EQ(server.RegisterServer(store_, u"/x.so", false), DISP_E_EXCEPTION);
  // RegisterServer alone leaves the application-id keys it wrote.
  RegKey key;
  EXPECT_EQ(store_.OpenKey(RegRoot::kClassesRoot,
                           u"AppID\\{AA000000-0000-4000-8000-000000000001}",
                           KEY_READ, &key),
            ERROR_SUCCESS);
  // Install registers again, fails at the class script, then unregisters, which removes the AppID
  // key and the HKLM Helpers key checked next.
  EXPECT_EQ(server.Install(store_, u"/x.so", true, u""), DISP_E_EXCEPTION);
  EXPECT_EQ(store_.OpenKey(RegRoot::kClassesRoot,
                           u"AppID\\{AA000000-0000-4000-8000-000000000001}",
                           KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store_.OpenKey(RegRoot::kLocalMachine,
                           u"SOFTWARE\\Helpers\\" + kClsid.ToBracedText(),
                           KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(ServerModuleTest, RegistrationRestoresTheThreadLocale) {
  ServerModule server(module_, Definition(kClassScript));
  // Calling uselocale with a null locale only reads the current thread locale without changing it.
  locale_t before = uselocale(static_cast<locale_t>(0));
  ASSERT_EQ(server.RegisterServer(store_, u"/opt/demo/demo.so", false), S_OK);
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

TEST_F(ServerModuleTest, ClassObjectsStringsAndVersion) {
  ServerModule server(module_, Definition(kClassScript));
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(server.GetClassObject(kClsid, IClassFactory::kIid,
                                  factory.ReleaseAndGetAddressOf()),
            S_OK);
  void* out = nullptr;
  // A CLSID that is not in the object map gives CLASS_E_CLASSNOTAVAILABLE.
  EXPECT_EQ(
      server.GetClassObject(MakeGuid("99000000-0000-4000-8000-000000000009"),
                            IClassFactory::kIid, &out),
      CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(server.LoadString(kProjectNameStringId), u"demo");
  // Id 101 is not in the string table, so the result is an empty string.
  EXPECT_EQ(server.LoadString(101), u"");
  EXPECT_STREQ(kModuleVersionText, "1.3.8.0");
}

}  // namespace
}  // namespace corvane
