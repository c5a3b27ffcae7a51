// The sign-in library in process (the static library, not the built .so):
// its registration as tabled, per user or per machine, twice and undone;
// its class objects with aggregation and the classes that need a sited tab
// on their thread; the add-on class's interfaces, object safety and type
// library names; an add-on object sited on a tab site alone.
#include "addons/vey_lumeno/vey_lumeno_addon.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "addons/common/tab_host_fixture.h"
#include "core/module/settings_dump.h"
#include "core/text/text_convert.h"
#include "signin/signin_document_handler.h"
#include "signin/vey_lumeno_extension.h"
#include "signin/vey_script.h"

namespace corvane {
namespace {

using Lines = std::vector<std::string>;

// The module path passed to registration; it comes back verbatim as each class's InprocServer32
// value.
constexpr char16_t kModulePath[] = u"/opt/corvane/vey_lumeno.so";

class VeyLumenoAddonTest : public ::testing::Test {
 protected:
  // Term runs in the destructor body, before any member such as server_ or library_ is destroyed.
  ~VeyLumenoAddonTest() override { module_.Term(); }

  ComPtr<IClassFactory> Factory(const CLSID& clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(server_.GetClassObject(clsid, IClassFactory::kIid,
                                     factory.ReleaseAndGetAddressOf()),
              S_OK);
    return factory;
  }
  ComPtr<CVeyLumenoAddon> MakeAddon() {
    ComPtr<IVeyLumenoBho> addon;
    EXPECT_EQ(Factory(kVeyLumenoBhoClsid)
                  ->CreateInstance(nullptr, IVeyLumenoBho::kIid,
                                   addon.ReleaseAndGetAddressOf()),
              S_OK);
    return ComPtr<CVeyLumenoAddon>(static_cast<CVeyLumenoAddon*>(addon.get()));
  }
  // All registry lines of the store: the machine root first, then the current user with an "HKCU:"
  // prefix, so the same path under both roots stays distinct when snapshots are compared.
  Lines All(MemorySettingsStore& store) {
    Lines lines = DumpSettings(store, RegRoot::kLocalMachine);
    for (const std::string& l : DumpSettings(store, RegRoot::kCurrentUser)) {
      lines.push_back("HKCU:" + l);
    }
    return lines;
  }
  // Reads a string value (the default value when name is empty, up to 1024 characters); "<no key>"
  // and "<no value>" make a failed EXPECT show which step was missing.
  static std::string Text(SettingsStore& store, RegRoot root,
                          const std::u16string& path,
                          const std::u16string& name = u"") {
    RegKey key;
    if (store.OpenKey(root, path, KEY_READ, &key) != ERROR_SUCCESS) {
      return "<no key>";
    }
    std::u16string text;
    if (ReadStringValue(key, name, 1024, &text, nullptr) != ERROR_SUCCESS) {
      return "<no value>";
    }
    return ToUtf8(text);
  }
  // Reads a DWORD and gives -1 for a missing key or value; since the result is int64_t, no
  // uint32_t value can equal -1.
  static int64_t Dword(SettingsStore& store, RegRoot root,
                       const std::u16string& path, const std::u16string& name) {
    RegKey key;
    uint32_t value = 0;
    if (store.OpenKey(root, path, KEY_READ, &key) != ERROR_SUCCESS ||
        ReadDwordValue(key, name, &value) != ERROR_SUCCESS) {
      return -1;
    }
    return value;
  }

  TabHostServices services_;
  TabHost tab_{services_};
  int64_t base_objects_ = LiveObjectCount();
  // Counts the objects made since base_objects_ was read, which the member order puts before
  // module_, the library and the server.
  AddonModule module_{[this] { return LiveObjectCount() - base_objects_; }};
  TabThreads tabs_;
  VeyLumenoLibrary library_{module_, tabs_};
  ServerModule server_{module_, VeyLumenoDefinition(library_)};
};

TEST_F(VeyLumenoAddonTest, RegistrationWritesTheTabledKeys) {
  MemorySettingsStore store;
  // Per-machine registration (false) into an in-memory store, so the test reads back exactly what
  // the scripts wrote.
  ASSERT_EQ(server_.RegisterServer(store, kModulePath, false), S_OK);
  // The four registered classes with their CLSID, ProgID and the display text of the CLSID key;
  // the same text is also the value of the versioned ProgID key.
  static const struct {
    std::u16string_view clsid;
    std::u16string_view progid;
    std::string display;
  } kClasses[] = {
      {u"{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}", u"dralo.LumenoBho",
       "루메노(할벡스) BHO"},
      {u"{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}",
       u"vey_lumeno.VeyLumenoExtension", "VeyLumenoExtension Class"},
      {u"{1D7F3B85-9C2E-4A64-B7A1-8E5C3D2F9A16}",
       u"vey_lumeno.WebViewContainer", "WebViewContainer Class"},
      {u"{7B4D1A96-2F6C-4E83-8D25-9C3A7E1B5D38}",
       u"vey_lumeno.DocumentEventHandler", "DocumentEventHandler Class"},
  };
  const RegRoot cr = RegRoot::kClassesRoot;
  for (const auto& c : kClasses) {
    const std::u16string clsid(c.clsid), progid(c.progid);
    const std::u16string key = u"CLSID\\" + clsid;
    EXPECT_EQ(Text(store, cr, key), c.display);
    // The ProgID under CLSID is the versioned one, with ".1" appended; the version-independent one
    // is bare.
    EXPECT_EQ(Text(store, cr, key + u"\\ProgID"), ToUtf8(progid) + ".1");
    EXPECT_EQ(Text(store, cr, key + u"\\VersionIndependentProgID"),
              ToUtf8(progid));
    EXPECT_EQ(Text(store, cr, key + u"\\InprocServer32"),
              "/opt/corvane/vey_lumeno.so");
    EXPECT_EQ(Text(store, cr, key + u"\\InprocServer32", u"ThreadingModel"),
              "Apartment");
    EXPECT_EQ(Text(store, cr, key + u"\\TypeLib"),
              "{9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57}");
    // Each ProgID key points back: the versioned one to the CLSID, and the bare one by CurVer to
    // the versioned one.
    EXPECT_EQ(Text(store, cr, progid + u".1"), c.display);
    EXPECT_EQ(Text(store, cr, progid + u".1\\CLSID"), ToUtf8(clsid));
    EXPECT_EQ(Text(store, cr, progid + u"\\CurVer"), ToUtf8(progid) + ".1");
  }
  // The AppID is keyed both by the module file name and by its own GUID.
  EXPECT_EQ(Text(store, cr, u"AppID\\vey_lumeno.DLL", u"AppID"),
            "{2A9F5C47-8E3B-4D61-9B72-4C1E6A8D3F95}");
  EXPECT_EQ(Text(store, cr, u"AppID\\{2A9F5C47-8E3B-4D61-9B72-4C1E6A8D3F95}"),
            "vey_lumeno");
  // The helper-object key sits under the machine root, not the classes root, and the
  // extension-settings Flags sit under the current user; both name the add-on class's CLSID.
  const std::u16string bho =
      u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper "
      u"Objects\\{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}";
  EXPECT_EQ(Text(store, RegRoot::kLocalMachine, bho), "루메노(할벡스) BHO");
  EXPECT_EQ(Dword(store, RegRoot::kLocalMachine, bho, u"NoExplorer"), 1);
  EXPECT_EQ(
      Dword(store, RegRoot::kCurrentUser,
            u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\"
            u"{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}",
            u"Flags"),
      0);
  // The toolbar button entry is keyed by the extension class's CLSID, and ClsidExtension names
  // that class again.
  const std::u16string button =
      u"SOFTWARE\\Microsoft\\Internet "
      u"Explorer\\Extensions\\{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}";
  static const struct {
    std::u16string_view name;
    std::string value;
  } kButton[] = {
      {u"", "루메노(할벡스)"},
      {u"Default Visible", "yes"},
      {u"Text Visible", "yes"},
      {u"ButtonText", "루메노(할벡스)"},
      {u"CLSID", "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}"},
      {u"ClsidExtension", "{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}"},
  };
  for (const auto& v : kButton) {
    EXPECT_EQ(
        Text(store, RegRoot::kLocalMachine, button, std::u16string(v.name)),
        v.value)
        << ToUtf8(v.name);
  }
  // The type library's version key carries its help string, and each interface has an Interface
  // key named after it; IWebViewContainer stands for them.
  EXPECT_EQ(
      Text(store, cr, u"TypeLib\\{9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57}\\1.0"),
      "vey_lumeno 1.0 형식 라이브러리");
  EXPECT_EQ(
      Text(store, cr, u"Interface\\" + IWebViewContainer::kIid.ToBracedText()),
      "IWebViewContainer");
}

TEST_F(VeyLumenoAddonTest,
       RegisteringTwiceAndUnregisteringLeaveOneSetThenParents) {
  MemorySettingsStore store;
  ASSERT_EQ(server_.RegisterServer(store, kModulePath, false), S_OK);
  // Snapshot after one registration; the second registration must give the identical dump.
  const Lines once = All(store);
  ASSERT_EQ(server_.RegisterServer(store, kModulePath, false), S_OK);
  EXPECT_EQ(All(store), once);
  ASSERT_EQ(server_.UnregisterServer(store, kModulePath, false), S_OK);
  // After unregistration, the kept parents show that classes-root writes land under the machine
  // root's Software\Classes in this store.
  Lines after = All(store);
  // Only the NoRemove parents are left.
  for (const char* kept :
       {"Software\\Classes\\AppID", "Software\\Classes\\CLSID",
        "Software\\Classes\\Interface", "Software\\Classes\\TypeLib",
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser "
        "Helper Objects",
        "Software\\Microsoft\\Internet Explorer\\Extensions",
        "HKCU:Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings"}) {
    EXPECT_NE(std::find(after.begin(), after.end(), kept), after.end()) << kept;
  }
  // No line may hold a brace, "vey_lumeno" or "dralo", so every CLSID, ProgID, AppID and
  // type-library key is gone.
  for (const std::string& line : after) {
    EXPECT_EQ(line.find('{'), std::string::npos) << line;
    EXPECT_EQ(line.find("vey_lumeno"), std::string::npos) << line;
    EXPECT_EQ(line.find("dralo"), std::string::npos) << line;
  }
}

TEST_F(VeyLumenoAddonTest, InstallUserPutsTheClassesPerUser) {
  MemorySettingsStore store;
  // Install with true and "USER" writes the classes under the per-user classes root only, and none
  // under the shared one.
  ASSERT_EQ(server_.Install(store, kModulePath, true, u"USER"), S_OK);
  const std::u16string clsid = u"CLSID\\{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}";
  RegKey key;
  EXPECT_EQ(store.OpenKey(RegRoot::kClassesRootUser, clsid, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(store.OpenKey(RegRoot::kClassesRoot, clsid, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  // Uninstall with false and the lowercase "user" is accepted and removes the per-user keys.
  ASSERT_EQ(server_.Install(store, kModulePath, false, u"user"), S_OK);
  EXPECT_EQ(store.OpenKey(RegRoot::kClassesRootUser, clsid, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(VeyLumenoAddonTest, ClassObjectsAndTheClassesThatNeedASitedTab) {
  ComPtr<IUnknown> made;
  // An outer unknown is refused with CLASS_E_NOAGGREGATION.
  EXPECT_EQ(Factory(kVeyLumenoBhoClsid)
                ->CreateInstance(tab_.site(), IUnknown::kIid,
                                 made.ReleaseAndGetAddressOf()),
            CLASS_E_NOAGGREGATION);
  // These classes work for a sited tab on the calling thread; before any add-on is sited, each
  // class object refuses with E_UNEXPECTED.
  static const CLSID kTabClasses[] = {kVeyLumenoExtensionClsid,
                                      kWebViewContainerClsid,
                                      kVeyDocumentEventHandlerClsid};
  for (const CLSID& clsid : kTabClasses) {
    EXPECT_EQ(Factory(clsid)->CreateInstance(nullptr, IUnknown::kIid,
                                             made.ReleaseAndGetAddressOf()),
              E_UNEXPECTED)
        << clsid.ToBracedAscii();
  }
  // No object lives yet; holding one add-on flips CanUnloadNow to S_FALSE.
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
  ComPtr<CVeyLumenoAddon> addon = MakeAddon();
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE);
  ASSERT_EQ(addon->SetSite(tab_.site()), S_OK);
  ASSERT_NE(addon->working(), nullptr);
  // Siting made and initialized the working object, which is what the tab classes need before they
  // can be made.
  EXPECT_TRUE(addon->working()->initialized());
  static const struct {
    CLSID clsid;
    IID iid;
  } kMade[] = {
      {kVeyLumenoExtensionClsid, IVeyLumenoExtension::kIid},
      {kWebViewContainerClsid, IWebViewContainer::kIid},
      {kVeyDocumentEventHandlerClsid, vey::IDocumentEventHandler::kIid},
  };
  for (const auto& c : kMade) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(Factory(c.clsid)->CreateInstance(nullptr, c.iid,
                                               object.ReleaseAndGetAddressOf()),
              S_OK)
        << c.clsid.ToBracedAscii();
  }
  // Withdrawing the site takes the tab away from this thread, so the container class refuses again
  // although the add-on object still lives.
  EXPECT_EQ(addon->SetSite(nullptr), S_OK);
  EXPECT_EQ(Factory(kWebViewContainerClsid)
                ->CreateInstance(nullptr, IUnknown::kIid,
                                 made.ReleaseAndGetAddressOf()),
            E_UNEXPECTED);
}

TEST_F(VeyLumenoAddonTest, InterfacesSafetyAndNames) {
  ComPtr<CVeyLumenoAddon> addon = MakeAddon();
  // Interfaces the add-on answers and refuses; IAddonHost and IWebViewContainer belong to the host
  // and to another class.
  static const struct {
    IID iid;
    bool answers;
  } kCases[] = {
      {IVeyLumenoBho::kIid, true},   {IDispatch::kIid, true},
      {IObjectWithSite::kIid, true}, {IObjectSafety::kIid, true},
      {IAddonHost::kIid, false},     {IWebViewContainer::kIid, false},
  };
  for (const auto& c : kCases) {
    ComPtr<IUnknown> found;
    EXPECT_EQ(
        Succeeded(addon->QueryInterface(c.iid, found.ReleaseAndGetAddressOf())),
        c.answers);
  }
  uint32_t supported = 0, enabled = 0;
  EXPECT_EQ(addon->GetInterfaceSafetyOptions(IVeyLumenoBho::kIid, &supported,
                                             &enabled),
            S_OK);
  // The supported bits are 3; mask 4 lies outside them and fails, and an interface the object does
  // not answer gives E_NOINTERFACE.
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(addon->SetInterfaceSafetyOptions(IVeyLumenoBho::kIid, 4, 4),
            E_FAIL);
  EXPECT_EQ(addon->SetInterfaceSafetyOptions(IWebViewContainer::kIid, 1, 1),
            E_NOINTERFACE);

  // Names from the type library agree with the add-on's member table.
  for (const VeyMember& member : VeyMembers()) {
    // Each member's DISPID from the add-on, which looks names up in the type library under
    // IVeyLumenoBho, must equal the one from the member table.
    DISPID from_library = 0, from_table = 0;
    ASSERT_EQ(addon->GetIDsOfNames(member.name, &from_library), S_OK);
    ASSERT_EQ(VeyGetIDsOfNames(member.name, &from_table), S_OK);
    EXPECT_EQ(from_library, from_table) << ToUtf8(member.name);
  }
  DISPID id = 0;
  // The type library also carries the container interface; ShowWebViewer_V2 is resolved through
  // the library directly, not the add-on, and gives 0x60020010.
  EXPECT_EQ(VeyLumenoTypeLibrary().GetIDsOfNames(IWebViewContainer::kIid,
                                                 u"ShowWebViewer_V2", &id),
            S_OK);
  EXPECT_EQ(id, 0x60020010);
  EXPECT_EQ(server_.LoadString(kProjectNameStringId), u"vey_lumeno");
  // Before a site nothing is called.
  int32_t open_type = 0;
  // Unsited, a forwarded call gives E_UNEXPECTED.
  EXPECT_EQ(addon->GetPopupOpenType(&open_type), E_UNEXPECTED);
}

}  // namespace
}  // namespace corvane
