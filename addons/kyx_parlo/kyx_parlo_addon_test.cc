// The form-fill library's class objects and add-on class, in process
// (the static library, not the built .so): class object answers,
// aggregation, unloading, object safety, the type library against the
// add-on's own member table, and an add-on object that takes its whole
// environment from the tab site.
#include "addons/kyx_parlo/kyx_parlo_addon.h"

#include <gtest/gtest.h>

#include "addons/common/tab_host_fixture.h"
#include "core/text/text_convert.h"
#include "formfill/document_event_handler.h"
#include "formfill/field_list_cache.h"
#include "formfill/kyx_script.h"
#include "formfill/start_button.h"

namespace corvane {
namespace {

// The page the tab loads; the same URL is the siteUrl of the one catalogue entry below, so loading
// it matches site AA00000011.
constexpr char16_t kSitePage[] = u"http://shop.example.test/join.html";

// Catalogue reply served at the service host's site list; its siteCode is the code the constructor
// uses to build the field-list URL.
constexpr char kSiteList[] =
    R"({"result":{"site":[{"siteCode":"AA00000011","siteUrl":)"
    R"("http://shop.example.test/join.html","subCode":"7","serviceCode":"SV",)"
    R"("ctgCode":"4","serviceType":"2"}]}})";

// Field list with one text field found by the id attribute "uname", which the input in kSiteHtml
// carries, so the page has something to fill.
constexpr char kFieldList[] =
    R"({"result":{"fieldInfo":[)"
    R"({"fieldName":"name","type":"text","attrName":"id","attrValue":"uname"}]}})";

constexpr char kSiteHtml[] =
    "<html><body><form id=f><input id=uname type=text></form></body></html>";

// Members are built in declaration order: base_objects_ is read before module_ and any add-on
// object exist, so the module's count sees only objects made in this test, and server_ comes last
// because it needs module_ and library_.
class KyxParloAddonTest : public ::testing::Test {
 protected:
  // Network replies are set before any test loads the page, so the catalogue and field-list
  // fetches find their bodies.
  KyxParloAddonTest() {
    services_.network.SetBody(
        std::string(kTestServiceHost) + "/data/site/list.json", kSiteList);
    // A ServiceContext over the same test hosts, made only so that FieldListUrl gives the very URL
    // the add-on will ask for.
    ServiceContext service{services_.network, services_.clock, kTestServiceHost,
                           kTestPartnerHost, kTestUpdateHost};
    services_.network.SetBody(ToUtf8(FieldListUrl(service, u"AA00000011")),
                              kFieldList);
    tab_.tab().AddPage(kSitePage, kSiteHtml);
  }

  // Asks the server for a class object the way the exported entry point would, expecting success.
  ComPtr<IClassFactory> Factory(const CLSID& clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(server_.GetClassObject(clsid, IClassFactory::kIid,
                                     factory.ReleaseAndGetAddressOf()),
              S_OK);
    return factory;
  }
  // Makes an add-on through the class object and downcasts it; the static_cast holds because the
  // KyxParloBho entry of the object map makes a CKyxParloAddon.
  ComPtr<CKyxParloAddon> MakeAddon() {
    ComPtr<IKyxParloBho> addon;
    EXPECT_EQ(Factory(kKyxParloBhoClsid)
                  ->CreateInstance(nullptr, IKyxParloBho::kIid,
                                   addon.ReleaseAndGetAddressOf()),
              S_OK);
    return ComPtr<CKyxParloAddon>(static_cast<CKyxParloAddon*>(addon.get()));
  }
  // Calls a member the way script does: the name is turned into a DISPID, then invoked as a method
  // with no arguments; a failed lookup's HRESULT is returned as it is.
  static HRESULT Call(IDispatch* object, std::u16string_view name,
                      Variant* result) {
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
    return object->Invoke(id, DISPATCH_METHOD, {}, result);
  }

  TabHostServices services_;
  TabHost tab_{services_};
  int64_t base_objects_ = LiveObjectCount();
  // CanUnloadNow is driven by this count: zero live objects since the fixture started means the
  // module may unload.
  AddonModule module_{[this] { return LiveObjectCount() - base_objects_; }};
  TabThreads tabs_;
  KyxParloLibrary library_{module_, tabs_};
  ServerModule server_{module_, KyxParloDefinition(library_)};
};

TEST_F(KyxParloAddonTest, ClassObjectsAnswerAsTheObjectMapSays) {
  void* out = nullptr;
  // An unknown CLSID gets no class object.
  EXPECT_EQ(
      server_.GetClassObject(MakeGuid("00000000-1111-2222-3333-444444444444"),
                             IClassFactory::kIid, &out),
      CLASS_E_CLASSNOTAVAILABLE);
  ComPtr<IClassFactory> factory = Factory(kKyxParloBhoClsid);
  // Two requests for the same CLSID give the same class object pointer.
  EXPECT_EQ(factory.get(), Factory(kKyxParloBhoClsid).get());
  // The add-on class refuses aggregation.
  ComPtr<IUnknown> outer = ComPtr<IUnknown>(tab_.site());
  ComPtr<IUnknown> aggregated;
  EXPECT_EQ(factory->CreateInstance(outer.get(), IUnknown::kIid,
                                    aggregated.ReleaseAndGetAddressOf()),
            CLASS_E_NOAGGREGATION);
  // On refusal the out pointer is left null.
  EXPECT_FALSE(aggregated);
}

TEST_F(KyxParloAddonTest, UnloadWaitsForTheLastObject) {
  // S_OK with no live object, S_FALSE while one add-on is held, and S_OK again once it is
  // released.
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
  ComPtr<CKyxParloAddon> addon = MakeAddon();
  EXPECT_EQ(server_.CanUnloadNow(), S_FALSE);
  addon.reset();
  EXPECT_EQ(server_.CanUnloadNow(), S_OK);
}

TEST_F(KyxParloAddonTest, AnswersItsFourInterfacesOnly) {
  ComPtr<CKyxParloAddon> addon = MakeAddon();
  // Each case pairs an interface with whether QueryInterface succeeds; the host, browser and
  // handler interfaces belong to other objects and are refused.
  static const struct {
    IID iid;
    bool answers;
  } kCases[] = {
      {IKyxParloBho::kIid, true},    {IDispatch::kIid, true},
      {IObjectWithSite::kIid, true}, {IObjectSafety::kIid, true},
      {IUnknown::kIid, true},        {IAddonHost::kIid, false},
      {IWebBrowser::kIid, false},    {IDocumentEventHandler::kIid, false},
  };
  for (const auto& c : kCases) {
    ComPtr<IUnknown> found;
    EXPECT_EQ(
        Succeeded(addon->QueryInterface(c.iid, found.ReleaseAndGetAddressOf())),
        c.answers)
        << c.iid.ToBracedAscii();
  }
}

TEST_F(KyxParloAddonTest, ObjectSafetyAnswersAndMaskRule) {
  ComPtr<CKyxParloAddon> addon = MakeAddon();
  uint32_t supported = 0, enabled = 0;
  EXPECT_EQ(
      addon->GetInterfaceSafetyOptions(IDispatch::kIid, &supported, &enabled),
      S_OK);
  // 3 is the set of supported option bits; nothing is enabled until SetInterfaceSafetyOptions is
  // called.
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(
      addon->GetInterfaceSafetyOptions(IAddonHost::kIid, &supported, &enabled),
      E_NOINTERFACE);
  // An interface the object does not answer gets E_NOINTERFACE and zero supported bits.
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(addon->SetInterfaceSafetyOptions(IDispatch::kIid, 3, 1), S_OK);
  // Mask 8 lies outside the supported 3, so the whole call fails.
  EXPECT_EQ(addon->SetInterfaceSafetyOptions(IDispatch::kIid, 8, 8), E_FAIL);
  EXPECT_EQ(addon->SetInterfaceSafetyOptions(IAddonHost::kIid, 1, 1),
            E_NOINTERFACE);
  EXPECT_EQ(addon->GetInterfaceSafetyOptions(IKyxParloBho::kIid, &supported,
                                             &enabled),
            S_OK);
  // The enabled bit set through IDispatch (mask 3, enabled 1) is what IKyxParloBho reports.
  EXPECT_EQ(enabled, 1u);
}

TEST_F(KyxParloAddonTest, TypeLibraryNamesMatchTheMemberTable) {
  const TypeLibrary& library = KyxParloTypeLibrary();
  EXPECT_EQ(library.libid, MakeGuid("E4A6C913-2B7D-4F85-9E31-5D8C2A7B6F03"));
  EXPECT_EQ(library.help_string, u"kyx_parlo 1.0 형식 라이브러리");
  // The loop checks that three sources of each DISPID agree: the type library, the member-table
  // lookup, and TypeLibraryDispId of the member's number.
  ASSERT_EQ(KyxMembers().size(), 29u);
  for (const KyxMember& member : KyxMembers()) {
    DISPID from_library = 0, from_table = 0;
    ASSERT_EQ(
        library.GetIDsOfNames(IKyxParloBho::kIid, member.name, &from_library),
        S_OK);
    ASSERT_EQ(KyxGetIDsOfNames(member.name, &from_table), S_OK);
    EXPECT_EQ(from_library, from_table) << ToUtf8(member.name);
    EXPECT_EQ(from_library, TypeLibraryDispId(member.number));
  }
  const TypeInterface* handler =
      library.FindInterface(IDocumentEventHandler::kIid);
  ASSERT_NE(handler, nullptr);
  // The handler interface is declared with no methods.
  EXPECT_TRUE(handler->methods.empty());
  EXPECT_EQ(TypeLibrary::Description(*handler),
            u"IDocumentEventHandler 인터페이스");
  EXPECT_EQ(server_.LoadString(kProjectNameStringId), u"kyx_parlo");
}

TEST_F(KyxParloAddonTest, UnsitedObjectAnswersNamesButNoCalls) {
  ComPtr<CKyxParloAddon> addon = MakeAddon();
  DISPID id = 0;
  // Names resolve without a site: "startclient" gives 0x60020001, and an unknown name gives
  // DISP_E_UNKNOWNNAME.
  EXPECT_EQ(addon->GetIDsOfNames(u"startclient", &id), S_OK);
  EXPECT_EQ(id, 0x60020001);
  EXPECT_EQ(addon->GetIDsOfNames(u"NoSuchMember", &id), DISP_E_UNKNOWNNAME);
  Bstr version;
  // Calls, unlike names, need a working object, and they give E_UNEXPECTED before one exists.
  EXPECT_EQ(addon->GetClientVersion(&version), E_UNEXPECTED);
  // A site that is no add-on host is refused.
  ComPtr<IWebBrowser> browser = tab_.tab().browser();
  EXPECT_EQ(addon->SetSite(browser.get()), S_FALSE);
  EXPECT_EQ(addon->working(), nullptr);
  // Clearing a site that was never set is not an error.
  EXPECT_EQ(addon->SetSite(nullptr), S_OK);
}

TEST_F(KyxParloAddonTest, SitedObjectWorksTheTabFromTheHostAlone) {
  ComPtr<CKyxParloAddon> addon = MakeAddon();
  // The tab site answers IAddonHost, so siting makes the working object.
  ASSERT_EQ(addon->SetSite(tab_.site()), S_OK);
  ASSERT_NE(addon->working(), nullptr);
  ComPtr<IUnknown> site;
  EXPECT_EQ(addon->GetSite(IAddonHost::kIid, site.ReleaseAndGetAddressOf()),
            S_OK);
  // The client identity comes from the host's settings store.
  Variant id;
  ASSERT_EQ(Call(addon.get(), u"GetClientId", &id), S_OK);
  ASSERT_NE(id.AsBstr(), nullptr);
  // 36 characters is the hyphenated text form of a UUID: 32 hex digits and four hyphens.
  EXPECT_EQ(id.AsBstr()->view().size(), 36u);
  Variant version;
  ASSERT_EQ(Call(addon.get(), u"GetClientVersion", &version), S_OK);
  EXPECT_EQ(version.AsBstr()->view(), u"1.3.8.0");

  // The page road: the catalogue and the field list come through the
  // host's network; the start button is placed.
  ASSERT_TRUE(tab_.tab().Load(kSitePage));
  // Loading the matching page leaves one document handler on the working object.
  EXPECT_EQ(addon->working()->handlers().size(), 1u);
  EXPECT_TRUE(tab_.HasElement(kStartButtonId));

  // Withdrawing the site detaches every handler.
  EXPECT_EQ(addon->SetSite(nullptr), S_OK);
  // After withdrawal the working object stays, but it holds no handlers and no event sink, and
  // GetSite then fails with E_FAIL.
  EXPECT_TRUE(addon->working()->handlers().empty());
  EXPECT_FALSE(addon->working()->sink_connected());
  EXPECT_EQ(addon->GetSite(IAddonHost::kIid, site.ReleaseAndGetAddressOf()),
            E_FAIL);
}

TEST_F(KyxParloAddonTest, DocumentEventHandlerNeedsASitedTabOnItsThread) {
  ComPtr<IClassFactory> factory = Factory(kKyxDocumentEventHandlerClsid);
  ComPtr<IDocumentEventHandler> handler;
  // No add-on has been sited on this thread yet, so there is no tab host and the handler class
  // refuses.
  EXPECT_EQ(factory->CreateInstance(nullptr, IDocumentEventHandler::kIid,
                                    handler.ReleaseAndGetAddressOf()),
            E_UNEXPECTED);
  ComPtr<CKyxParloAddon> addon = MakeAddon();
  ASSERT_EQ(addon->SetSite(tab_.site()), S_OK);
  // Once an add-on is sited on this thread, the handler can be made.
  EXPECT_EQ(factory->CreateInstance(nullptr, IDocumentEventHandler::kIid,
                                    handler.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_TRUE(handler);
  handler.reset();
  addon->SetSite(nullptr);
  // The process-wide state outlives the site, but this thread's tab host is gone after
  // SetSite(nullptr), so creation is refused again.
  EXPECT_EQ(factory->CreateInstance(nullptr, IDocumentEventHandler::kIid,
                                    handler.ReleaseAndGetAddressOf()),
            E_UNEXPECTED);
}

TEST_F(KyxParloAddonTest, FinalReleaseLetsGoOfTheSite) {
  // The host's reference count before any add-on touches it; siting and loading raise it, and the
  // add-on's final release must bring it back exactly.
  const uint32_t before = tab_.host()->ref_count();
  {
    ComPtr<CKyxParloAddon> addon = MakeAddon();
    ASSERT_EQ(addon->SetSite(tab_.site()), S_OK);
    ASSERT_TRUE(tab_.tab().Load(kSitePage));
    EXPECT_GT(tab_.host()->ref_count(), before);
  }
  EXPECT_EQ(tab_.host()->ref_count(), before);
}

}  // namespace
}  // namespace corvane
