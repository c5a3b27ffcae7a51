// The form-fill add-on object on an in-memory tab: the road of one
// recognised page from navigation to the filled form, the script
// interface by name through IDispatch, the callers' origin rule, the
// overlay, the popup and teardown.
#include "formfill/kyx_parlo_bho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/test_keys.h"
#include "core/identity/product_keys.h"
#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"
#include "formfill/client_overlay.h"
#include "formfill/form_filler_test_support.h"
#include "formfill/start_button.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"
#include "service/service_crypto.h"

namespace corvane {
namespace {

using formfill_test::EventLog;

// The service base address; the client page, the catalogue address and the field-list address all
// hang off it, and IsServiceOrPartnerAddress accepts pages on this host as callers.
constexpr char kService[] = "http://service.example.test";
// The partner host, reached over https; pages on it are accepted as callers just like service
// pages, which the floating popup test relies on.
constexpr char kPartner[] = "https://partner.example.test";
// The one recognised page: its address equals the first siteUrl of kSiteList exactly, so loading
// it makes a handler, places the start button and publishes the script object.
constexpr char16_t kSitePage[] = u"http://shop.example.test/join.html";
// A page with no catalogue entry; loading it at top level is what empties the handler table.
constexpr char16_t kOtherPage[] = u"http://shop.example.test/other.html";
// The expected src of the overlay's frame after StartClient; it is served by the separate service
// tab, not the shop tab.
constexpr char16_t kClientPage[] =
    u"http://service.example.test/html/kyx_view.html";
// A partner page: the floating popup's address, and the one page every popup tab serves.
constexpr char16_t kPartnerPage[] =
    u"https://partner.example.test/client/qyr_view.jsp";
// The site code shared by all three catalogue entries; GetChannelCode reports it while a client
// document is set.
constexpr char16_t kSite[] = u"AA00000011";

// The catalogue served at the service's list address. All three entries share one site code:
// join.html carries the sub, service and category codes the code getters report, late.html has a
// form that only later gains a field, and framed.html hosts join.html in an iframe.
constexpr char kSiteList[] =
    R"({"result":{"site":[{"siteCode":"AA00000011","siteUrl":)"
    R"("http://shop.example.test/join.html","subCode":"7","serviceCode":"SV",)"
    R"("ctgCode":"4","serviceType":"2"},)"
    R"({"siteCode":"AA00000011","siteUrl":"http://shop.example.test/late.html",)"
    R"("serviceType":"2"},)"
    R"({"siteCode":"AA00000011","siteUrl":)"
    R"("http://shop.example.test/framed.html","serviceType":"2"}]}})";

// The field list for kSite, fetched from FieldListUrl. Each entry finds an input by id; the three
// tel fields take the phone number in parts, only the radio whose fieldValue matches the user's
// gender is checked, and the checkbox is ticked by a click.
constexpr char kFieldList[] =
    R"({"result":{"fieldInfo":[)"
    R"({"fieldName":"name","type":"text","attrName":"id","attrValue":"uname"},)"
    R"({"fieldName":"mobile1","type":"tel","attrName":"id","attrValue":"m1"},)"
    R"({"fieldName":"mobile2","type":"tel","attrName":"id","attrValue":"m2"},)"
    R"({"fieldName":"mobile3","type":"tel","attrName":"id","attrValue":"m3"},)"
    R"({"fieldName":"female","type":"radio","attrName":"id","attrValue":"gf","fieldValue":"F"},)"
    R"({"fieldName":"male","type":"radio","attrName":"id","attrValue":"gm","fieldValue":"M"},)"
    R"({"fieldName":"agree","type":"checkbox","attrName":"id","attrValue":"ok"}]}})";

// One input per kFieldList entry; the two radios share the name g, so checking gf leaves gm
// unchecked.
constexpr char kSiteHtml[] =
    "<html><body><form id=f><input id=uname type=text>"
    "<input id=m1 type=tel><input id=m2 type=tel><input id=m3 type=tel>"
    "<input id=gm type=radio name=g value=M><input id=gf type=radio name=g "
    "value=F><input id=ok type=checkbox></form></body></html>";

// An in-memory desktop with a framed shop tab (tab_), a second tab for service-side pages
// (service_tab_), and a network serving the catalogue and field list. The constructor never sites
// the object; each test calls SetSite itself or through LoadSitePage.
class KyxParloBhoTest : public ::testing::Test {
 protected:
  KyxParloBhoTest() {
    // The tab's top-level frame window; the popup host places and shows its popup against the
    // windows kept in wm_.
    WindowParams frame;
    frame.class_name = u"IEFrame";
    frame.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    frame.rect = {100, 100, 1100, 800};
    frame_ = wm_.CreateWindow(std::move(frame));
    // Both shop pages are registered before any load so Load can serve them.
    tab_ = std::make_unique<TabDriver>(loop_, ToWindowId(frame_));
    tab_->AddPage(kSitePage, kSiteHtml);
    tab_->AddPage(kOtherPage, "<html><body><p id=x>x</p></body></html>");
    // Both fetches are answerable before the object is built, since the handler reads the
    // catalogue and the field list when a page loads.
    network_.SetBody(std::string(kService) + "/data/site/list.json", kSiteList);
    network_.SetBody(ToUtf8(FieldListUrl(service_, kSite)), kFieldList);
    // Key set 0: its client private key opens the user data UserInfoJson encrypts to the matching
    // public key, and its phone token key is what ReadPhoneToken uses later.
    const KeySet& set = TestKeySet(0);
    keys_.service_public_key_der = set.service_public_key_der;
    keys_.client_private_key_der = set.client_private_key_der;
    keys_.phone_token_key = set.phone_token_key;
    // Built only after keys_ is filled, because env_ holds keys_ by reference and the constructor
    // reads the identity from settings_ once.
    bho_ = MakeComObject<CKyxParloBho>(env_);
    // A window id of its own, so service-side documents live outside the shop tab.
    service_tab_ = std::make_unique<TabDriver>(loop_, 0x3000);
    service_tab_->AddPage(kClientPage,
                          "<html><body><p>client</p></body></html>");
    service_tab_->AddPage(kPartnerPage,
                          "<html><body><p>partner</p></body></html>");
  }
  // The destructor body runs before any member is destroyed, so the object drops its sink and
  // handlers while the tabs, loop and environment are still alive.
  ~KyxParloBhoTest() override {
    if (bho_) bho_->SetSite(nullptr);
  }

  // The current top-level document of the shop tab; after a load it is the page just served.
  ComPtr<IHtmlDocument> SiteDocument() {
    ComPtr<IHtmlDocument> document;
    tab_->browser()->get_Document(&document);
    return document;
  }
  // Sited, with the recognised page loaded.
  ComPtr<IHtmlDocument> LoadSitePage() {
    // EXPECT rather than ASSERT because ASSERT cannot stand in a function that returns a value; on
    // failure the document returned may be null.
    EXPECT_EQ(bho_->SetSite(tab_->browser().get()), S_OK);
    EXPECT_TRUE(tab_->Load(kSitePage));
    return SiteDocument();
  }
  // A service-side page with the script object published on it, as the
  // DocumentComplete of the overlay's frame would.
  ComPtr<IHtmlDocument> ServiceDocument(std::u16string_view url = kClientPage) {
    // Publishes the script object on a service-side document by calling InstallWebInterface
    // directly, standing in for the overlay frame's DocumentComplete.
    EXPECT_TRUE(service_tab_->Load(url));
    ComPtr<IHtmlDocument> document;
    service_tab_->browser()->get_Document(&document);
    EXPECT_EQ(bho_->InstallWebInterface(document.get()), S_OK);
    return document;
  }
  // The "kyxbho" value of document's window.
  static ComPtr<IDispatch> Published(IHtmlDocument* document) {
    // Reads window.kyxbho through IDispatchEx; null when the name was never added, which is how
    // tests see that publication did or did not happen.
    ComPtr<IHtmlWindow> window;
    document->get_parentWindow(&window);
    ComPtr<IDispatchEx> ex = window.As<IDispatchEx>();
    DISPID id = DISPID_UNKNOWN;
    if (!ex || Failed(ex->GetDispID(u"kyxbho", 0, &id))) return nullptr;
    Variant value;
    ex->Invoke(id, DISPATCH_PROPERTYGET, {}, &value);
    return value.AsDispatch();
  }
  // Calls a member by name; the result in *result.
  static HRESULT Call(IDispatch* object, std::u16string_view name,
                      std::vector<Variant> args, Variant* result = nullptr) {
    // The name is resolved first, so an unknown name returns its lookup failure unchanged; a
    // caller that wants no result gets a local throwaway instead.
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
    Variant ignored;
    return object->Invoke(id, DISPATCH_METHOD, args,
                          result ? result : &ignored);
  }
  // Tells three cases apart: no string in the variant, a null string, and real text (possibly
  // empty).
  static std::string Text(const Variant& v) {
    const Bstr* b = v.AsBstr();
    return b ? (b->is_null() ? "<null>" : ToUtf8(b->view())) : "<none>";
  }
  // Empty text when the element is missing or is not an input, since value then stays empty.
  static std::string Value(IHtmlDocument* document, std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    Bstr value;
    if (auto input = element.As<IHtmlInputElement>()) input->get_value(&value);
    return ToUtf8(value.view());
  }
  static bool Checked(IHtmlDocument* document, std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    bool checked = false;
    if (auto input = element.As<IHtmlInputElement>())
      input->get_checked(&checked);
    return checked;
  }
  static bool Has(IHtmlDocument* document, std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    return static_cast<bool>(element);
  }
  // The user-data text the service page hands over: each value encrypted
  // to the client's key.
  static std::string UserInfoJson(
      const std::vector<std::pair<std::string, std::string>>& values) {
    // Builds a flat JSON object of key to cipher text; a comma goes before every pair but the
    // first, because json holds only "{" until the first pair is added.
    std::string json = "{";
    for (const auto& [key, plain] : values) {
      std::string cipher;
      EXPECT_TRUE(EncryptForClient(TestKeySet(0).client_public_key_der, plain,
                                   &cipher));
      if (json.size() > 1) json += ",";
      json += "\"" + key + "\":\"" + cipher + "\"";
    }
    return json + "}";
  }

  // Time and messages are virtual: queued work runs only when a driver call or PumpMessages runs
  // the loop.
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  Hwnd frame_;
  std::unique_ptr<TabDriver> tab_;
  std::vector<std::unique_ptr<TabDriver>> popup_tabs_;
  // Every popup the object opens gets a fresh tab driver serving the partner page; tests reach the
  // newest one with popup_tabs_.back().
  MemoryHostedBrowserHost browsers_{
      wm_, [this](Hwnd control) {
        popup_tabs_.push_back(
            std::make_unique<TabDriver>(loop_, ToWindowId(control)));
        popup_tabs_.back()->AddPage(kPartnerPage,
                                    "<html><body>p</body></html>");
        return popup_tabs_.back()->browser();
      }};
  PopupModuleState module_;
  ScreenRectangle screen_;
  MemoryNetwork network_;
  // Service base, partner base and update address, in that order, matching kService and kPartner.
  ServiceContext service_{network_, clock_, kService, kPartner,
                          "https://update.example.test"};
  SiteCatalogue catalogue_{service_};
  FieldListCache cache_;
  MemorySettingsStore settings_;
  FakeUuidSource uuids_;
  CryptoKeys keys_;
  // Built in declaration order from members declared above it, so every reference it holds already
  // exists.
  KyxParloEnvironment env_{
      service_, catalogue_,
      cache_,   settings_,
      uuids_,   loop_,
      keys_,    PopupEnvironment{desktop_, browsers_, module_, screen_}};
  ComPtr<CKyxParloBho> bho_;
  std::unique_ptr<TabDriver> service_tab_;
};

// The full path of one page: load, start the client, the client page's calls, the crypto channel,
// user data, resize, the fill, then navigation away.
TEST_F(KyxParloBhoTest, RecognisedPageFromNavigationToFilledForm) {
  ComPtr<IHtmlDocument> site = LoadSitePage();
  // Handler attached, button placed, script object published.
  ASSERT_EQ(bho_->handlers().size(), 1u);
  // The table is keyed by page address.
  EXPECT_TRUE(bho_->handlers().count(kSitePage));
  EXPECT_TRUE(Has(site.get(), kStartButtonId));
  ASSERT_TRUE(Published(site.get()));

  // The button's script starts the client: the overlay is the body's first
  // child.
  ASSERT_EQ(bho_->StartClient(site.get()), S_OK);
  ComPtr<IHtmlElement> body, first;
  site->get_body(&body);
  ComPtr<IHtmlElementCollection> children;
  body->get_children(&children);
  children->item(0, &first);
  Bstr first_id;
  first->get_id(&first_id);
  EXPECT_EQ(ToUtf8(first_id.view()), "kyx_client_main");
  ComPtr<IHtmlElement> frame;
  site->getElementById(kClientFrameId, &frame);
  ASSERT_TRUE(frame);
  Bstr src;
  frame->getAttribute(u"src", &src);
  EXPECT_EQ(ToUtf8(src.view()), ToUtf8(kClientPage));

  // The client page's calls, by name.
  ComPtr<IHtmlDocument> client = ServiceDocument();
  ComPtr<IDispatch> kyx = Published(client.get());
  ASSERT_TRUE(kyx);
  Variant r;
  EXPECT_EQ(Call(kyx.get(), u"GetClientId", {}, &r), S_OK);
  // 36 characters, the length of a UUID in its usual text form.
  EXPECT_EQ(Text(r).size(), 36u);
  // The lower-case name still resolves: the published object looks names up without letter case.
  EXPECT_EQ(Call(kyx.get(), u"getclientversion", {}, &r), S_OK);
  EXPECT_EQ(Text(r), "1.3.8.0");
  EXPECT_EQ(Call(kyx.get(), u"GetSiteCode", {}, &r), S_OK);
  EXPECT_EQ(Text(r), "0C");
  // These read the client document's catalogue entry: the channel code is its site code, the
  // others its subCode, serviceCode and ctgCode from kSiteList.
  static const struct {
    const char16_t* name;
    const char* value;
  } kCodes[] = {{u"GetChannelCode", "AA00000011"},
                {u"GetSubCode", "7"},
                {u"GetServiceCode", "SV"},
                {u"GetCtgCode", "4"}};
  for (const auto& c : kCodes) {
    EXPECT_EQ(Call(kyx.get(), c.name, {}, &r), S_OK) << ToUtf8(c.name);
    EXPECT_EQ(Text(r), c.value) << ToUtf8(c.name);
  }

  // The crypto channel, played from the service side.
  ASSERT_EQ(Call(kyx.get(), u"InitCrypto", {}, &r), S_OK);
  ChannelKey key;
  ASSERT_TRUE(UnwrapSeed(TestKeySet(0).service_private_key_der,
                         ToUtf8(r.AsBstr()->view()), &key));
  ASSERT_EQ(Call(kyx.get(), u"EncryptText", {Variant(u"홍길동")}, &r), S_OK);
  std::string plain;
  ASSERT_TRUE(ChannelDecrypt(key, ToUtf8(r.AsBstr()->view()), &plain));
  EXPECT_EQ(plain, "홍길동");
  std::string cipher;
  ASSERT_TRUE(ChannelEncrypt(key, "서울", &cipher));
  ASSERT_EQ(Call(kyx.get(), u"DecryptText", {Variant(ToWide(cipher))}, &r),
            S_OK);
  EXPECT_EQ(Text(r), "서울");

  // User data, resize, done.
  const std::string info = UserInfoJson(
      {{"name", "홍길동"}, {"phone_no", "01012345678"}, {"gender", "F"}});
  EXPECT_EQ(Call(kyx.get(), u"PutUserInfo", {Variant(ToWide(info))}), S_OK);
  EXPECT_EQ(bho_->user_info().size(), 3u);
  // The width lands on the overlay's frame element as text.
  EXPECT_EQ(Call(kyx.get(), u"ResizeWindow", {Variant(400), Variant(300)}),
            S_OK);
  Bstr width;
  frame.As<IHtmlIFrameElement>()->get_width(&width);
  EXPECT_EQ(ToUtf8(width.view()), "400");

  // Capturing listeners on the document record the events the filler fires on each input.
  auto log = MakeComObject<EventLog>();
  ComPtr<IEventTarget> target = site.As<IEventTarget>();
  for (const char16_t* type : {u"change", u"click"}) {
    target->addEventListener(type, log.get(), true);
  }
  // NotifyDone(0) fills the client document's page and closes the overlay. "01012345678" splits
  // 3/4/4 into m1 "010", m2 "1234", m3 "5678"; gender "F" matches gf's fieldValue; the checkbox is
  // set by a click, the first event logged for it, while the name input gets a change event.
  EXPECT_EQ(Call(kyx.get(), u"NotifyDone", {Variant(0)}), S_OK);
  EXPECT_EQ(Value(site.get(), u"uname"), "홍길동");
  EXPECT_EQ(Value(site.get(), u"m1"), "010");
  EXPECT_EQ(Value(site.get(), u"m2"), "1234");
  EXPECT_EQ(Value(site.get(), u"m3"), "5678");
  EXPECT_TRUE(Checked(site.get(), u"gf"));
  EXPECT_TRUE(Checked(site.get(), u"ok"));
  const std::vector<std::string> name_events = log->Of("uname");
  EXPECT_NE(std::find(name_events.begin(), name_events.end(), "change"),
            name_events.end());
  ASSERT_FALSE(log->Of("ok").empty());
  EXPECT_EQ(log->Of("ok").front(), "click");
  // After the fill the overlay is gone and the client document is cleared.
  EXPECT_FALSE(Has(site.get(), kClientMainId));
  EXPECT_EQ(bho_->client_document(), nullptr);
  // Without a client document the codes report no page.
  EXPECT_EQ(Call(kyx.get(), u"GetChannelCode", {}, &r), S_FALSE);
  EXPECT_EQ(Text(r), "0000000000");

  // The next top-level navigation detaches every handler.
  ComPtr<CDocumentEventHandler> old = bho_->handlers().begin()->second;
  EXPECT_TRUE(old->attached());
  // A top-level load of an unrecognised address empties the table and detaches the old handler.
  EXPECT_TRUE(tab_->Load(kOtherPage));
  EXPECT_TRUE(bho_->handlers().empty());
  EXPECT_FALSE(old->attached());
}

// A same-document navigation (the overlay's own close link "#", an in-page
// link, location.hash, history.pushState) changes the page's address but
// not its document: the page is still served, its codes reported and its
// form filled.
TEST_F(KyxParloBhoTest, SameDocumentNavigationKeepsThePageServed) {
  // An empty fragment, a named fragment, and a path change of the kind pushState makes.
  static const char16_t* const kAddresses[] = {
      u"http://shop.example.test/join.html#",
      u"http://shop.example.test/join.html#terms",
      u"http://shop.example.test/join/step2",
  };
  for (const char16_t* address : kAddresses) {
    SCOPED_TRACE(ToUtf8(address));
    // Each round loads the page fresh and starts the client before the address changes.
    ComPtr<IHtmlDocument> site = LoadSitePage();
    ASSERT_EQ(bho_->StartClient(site.get()), S_OK);
    // The document's address changes but the document stays; the table still holds the handler
    // under the old address, so lookups must find it by document, as ClientPage does.
    tab_->memory_browser().page()->NavigateWithinDocument(address);
    Bstr url;
    site->get_URL(&url);
    // Confirms the document itself now reports the new address.
    ASSERT_EQ(url.str(), address);

    // The page is still served: codes resolve, data is stored, the form is filled and the overlay
    // closes.
    ComPtr<IDispatch> kyx = Published(ServiceDocument().get());
    ASSERT_TRUE(kyx);
    Variant r;
    EXPECT_EQ(Call(kyx.get(), u"GetChannelCode", {}, &r), S_OK);
    EXPECT_EQ(Text(r), ToUtf8(kSite));
    const std::string info = UserInfoJson({{"name", "홍길동"}});
    ASSERT_EQ(Call(kyx.get(), u"PutUserInfo", {Variant(ToWide(info))}), S_OK);
    EXPECT_EQ(Call(kyx.get(), u"NotifyDone", {Variant(0)}), S_OK);
    EXPECT_EQ(Value(site.get(), u"uname"), "홍길동");
    EXPECT_FALSE(Has(site.get(), kClientMainId));
  }
}

// The object published on the shop page is bound to a foreign address, so its callers are refused.
TEST_F(KyxParloBhoTest, ForeignPagesAreRefusedAndServicePagesAccepted) {
  ComPtr<IHtmlDocument> site = LoadSitePage();
  ComPtr<IDispatch> page_object = Published(site.get());
  ASSERT_TRUE(page_object);
  // The result is reset to text before each call, to prove that a refused call both answers
  // S_FALSE and empties it.
  Variant r(u"untouched");
  static const struct {
    const char16_t* name;
    std::vector<Variant> args;
  } kRefused[] = {
      {u"GetClientId", {}},
      {u"InitCrypto", {}},
      {u"GetChannelCode", {}},
      {u"PutUserInfo", {Variant(u"{}")}},
      {u"PutProperty", {Variant(u"k"), Variant(u"v")}},
      {u"NotifyDone", {Variant(0)}},
      {u"PopupNewWindow", {Variant(kPartnerPage), Variant(300), Variant(200)}},
  };
  for (const auto& c : kRefused) {
    r = Variant(u"untouched");
    EXPECT_EQ(Call(page_object.get(), c.name, c.args, &r), S_FALSE)
        << ToUtf8(c.name);
    EXPECT_TRUE(r.is_empty()) << ToUtf8(c.name);
  }
  // The refused PopupNewWindow opened nothing.
  EXPECT_EQ(bho_->popup_host().popup(), nullptr);

  // The same members from the service page work; the property set by the
  // refused call is not there.
  ComPtr<IDispatch> service_object = Published(ServiceDocument().get());
  EXPECT_EQ(Call(service_object.get(), u"GetProperty", {Variant(u"k")}, &r),
            S_OK);
  EXPECT_EQ(Text(r), "");
  EXPECT_EQ(Call(service_object.get(), u"PutProperty",
                 {Variant(u"k"), Variant(u"v")}),
            S_OK);
  EXPECT_EQ(Call(service_object.get(), u"GetProperty", {Variant(u"k")}, &r),
            S_OK);
  EXPECT_EQ(Text(r), "v");
  // ClearProperty empties the store, so the key reads as empty again.
  EXPECT_EQ(Call(service_object.get(), u"ClearProperty", {}), S_OK);
  EXPECT_EQ(Call(service_object.get(), u"GetProperty", {Variant(u"k")}, &r),
            S_OK);
  EXPECT_EQ(Text(r), "");

  // A lookalike host is foreign too.
  EXPECT_FALSE(IsServiceOrPartnerAddress(
      service_, u"http://service.example.test.evil.test/x"));
  EXPECT_TRUE(
      IsServiceOrPartnerAddress(service_, u"HTTPS://Partner.example.test/a"));
}

// Each name maps to a DISPID counted up from 0x60020000 in table order, the order of kNames.
TEST_F(KyxParloBhoTest, MemberTableHasTheDispIdsInSlotOrder) {
  static const char16_t* const kNames[] = {u"InstallWebInterface",
                                           u"StartClient",
                                           u"CloseClient",
                                           u"GetClientId",
                                           u"GetClientVersion",
                                           u"GetSiteCode",
                                           u"GetSubCode",
                                           u"GetChannelCode",
                                           u"PutUserInfo",
                                           u"GetPhoneNo",
                                           u"InitCrypto",
                                           u"EncryptText",
                                           u"DecryptText",
                                           u"PopupNewWindow",
                                           u"ResizeWindow",
                                           u"NotifyDone",
                                           u"DocumentEventHandlerClose",
                                           u"PopupResize",
                                           u"PopupFloatingWindow",
                                           u"PopupClose",
                                           u"PopupNavigate",
                                           u"PopupResizeNavigate",
                                           u"PopupTitleMargin",
                                           u"PopupMouseWheelEnable",
                                           u"PutProperty",
                                           u"GetProperty",
                                           u"ClearProperty",
                                           u"GetServiceCode",
                                           u"GetCtgCode"};
  // 29 names, indices 0 to 28.
  ASSERT_EQ(KyxMembers().size(), std::size(kNames));
  for (size_t n = 0; n < std::size(kNames); ++n) {
    DISPID id = 0;
    EXPECT_EQ(bho_->GetIDsOfNames(kNames[n], &id), S_OK);
    EXPECT_EQ(id, 0x60020000 + static_cast<DISPID>(n)) << ToUtf8(kNames[n]);
  }
  DISPID id = 0;
  EXPECT_EQ(bho_->GetIDsOfNames(u"Nope", &id), DISP_E_UNKNOWNNAME);
  // A script object whose origin check always fails. Slot 29 is one past the last index, so the id
  // itself is unknown and the call fails with member-not-found rather than the refusal S_FALSE.
  auto foreign = MakeComObject<CKyxScriptObject>(
      ComPtr<IKyxParloBho>(bho_.get()), [] { return false; });
  EXPECT_EQ(foreign->Invoke(KyxDispId(29), DISPATCH_METHOD, {}, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Argument checks come before the call: a missing argument gives the count error, text where
  // NotifyDone takes a number gives the type error.
  EXPECT_EQ(Call(bho_.get(), u"NotifyDone", {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(bho_.get(), u"NotifyDone", {Variant(u"x")}),
            DISP_E_TYPEMISMATCH);
}

// The same rule as the sign-in object: interfaces the object does not
// answer, and options other than the two safe ones, are refused.
TEST_F(KyxParloBhoTest, SafetyOptionsFollowTheModulesRule) {
  // Outputs start non-zero to show that an unanswered interface zeroes both.
  uint32_t supported = 9, enabled = 9;
  EXPECT_EQ(bho_->GetInterfaceSafetyOptions(IWebBrowserEvents::kIid, &supported,
                                            &enabled),
            E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
  static const struct {
    IID iid;
    uint32_t mask;
    uint32_t options;
    HRESULT expected;
    uint32_t enabled_after;
  } kCases[] = {
      {IKyxParloBho::kIid, 3, 1, S_OK, 1},
      {IDispatch::kIid, 2, 2, S_OK, 3},
      {IObjectSafety::kIid, 4, 4, E_FAIL, 3},
      {IWebBrowserEvents::kIid, 1, 0, E_NOINTERFACE, 3},
      {IObjectWithSite::kIid, 1, 0, S_OK, 2},
  };
  // The enabled options are one value for the object, not per interface: mask 3 with 1 gives 1;
  // mask 2 with 2 adds bit 2, read as 3 through IDispatch; mask 4 lies outside the supported 3 and
  // fails, leaving 3; an unanswered interface fails and is read through IDispatch instead; mask 1
  // with 0 clears bit 1, leaving 2.
  for (const auto& c : kCases) {
    EXPECT_EQ(bho_->SetInterfaceSafetyOptions(c.iid, c.mask, c.options),
              c.expected);
    ASSERT_EQ(bho_->GetInterfaceSafetyOptions(
                  c.iid == IWebBrowserEvents::kIid ? IDispatch::kIid : c.iid,
                  &supported, &enabled),
              S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, c.enabled_after);
  }
}

// A stored empty site code is reported as empty text, not as null.
TEST_F(KyxParloBhoTest, StoredEmptySiteCodeIsReportedAsTheEmptyText) {
  RegKey key;
  // Written before the object is rebuilt, since the constructor reads the identity only once.
  ASSERT_EQ(settings_.CreateKey(RegRoot::kCurrentUser, kMireloKeyPath,
                                KEY_ALL_ACCESS, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(WriteStringValue(key, kSiteCodeValue, u"", REG_SZ), ERROR_SUCCESS);
  bho_ = MakeComObject<CKyxParloBho>(env_);
  Bstr code;
  EXPECT_EQ(bho_->GetSiteCode(&code), S_OK);
  EXPECT_FALSE(code.is_null());
  EXPECT_EQ(code.str(), u"");
}

TEST_F(KyxParloBhoTest, ResultsWithoutTargetsAndNullOutputs) {
  Bstr out(u"x");
  // No client document: the code getters' defaults.
  EXPECT_EQ(bho_->GetChannelCode(&out), S_FALSE);
  EXPECT_EQ(out.str(), u"0000000000");
  EXPECT_EQ(bho_->GetSubCode(&out), S_FALSE);
  EXPECT_EQ(out.str(), u"0");
  EXPECT_EQ(bho_->GetCtgCode(&out), S_FALSE);
  EXPECT_EQ(out.str(), u"1");
  // The service code has no no-page default, so the output keeps what it held.
  out = Bstr(u"kept");
  EXPECT_EQ(bho_->GetServiceCode(&out), S_FALSE);
  EXPECT_EQ(out.str(), u"kept");
  // Calls needing an overlay or a document answer S_FALSE; popup and detach calls with nothing to
  // act on still answer S_OK.
  EXPECT_EQ(bho_->CloseClient(), S_FALSE);
  EXPECT_EQ(bho_->ResizeWindow(1, 2), S_FALSE);
  EXPECT_EQ(bho_->StartClient(nullptr), S_FALSE);
  EXPECT_EQ(bho_->InstallWebInterface(nullptr), S_FALSE);
  EXPECT_EQ(bho_->PopupClose(), S_OK);
  EXPECT_EQ(bho_->PopupResize(1, 2), S_OK);
  EXPECT_EQ(bho_->DocumentEventHandlerClose(nullptr), S_OK);
  // Null outputs.
  EXPECT_EQ(bho_->GetClientId(nullptr), E_POINTER);
  EXPECT_EQ(bho_->GetClientVersion(nullptr), E_POINTER);
  EXPECT_EQ(bho_->GetSiteCode(nullptr), E_POINTER);
  EXPECT_EQ(bho_->GetChannelCode(nullptr), E_POINTER);
  EXPECT_EQ(bho_->InitCrypto(nullptr), E_POINTER);
  EXPECT_EQ(bho_->EncryptText(Bstr(u"a"), nullptr), E_POINTER);
  EXPECT_EQ(bho_->GetProperty(Bstr(u"a"), nullptr), E_POINTER);
  EXPECT_EQ(bho_->GetPhoneNo(Bstr(u"01012345678"), nullptr), E_POINTER);
  // No channel key yet: a null text.
  EXPECT_EQ(bho_->EncryptText(Bstr(u"a"), &out), S_OK);
  EXPECT_TRUE(out.is_null());
  // Bad user data: S_FALSE and an empty map.
  EXPECT_EQ(bho_->PutUserInfo(Bstr(u"{not json")), S_FALSE);
  EXPECT_TRUE(bho_->user_info().empty());
  // A value that does not decrypt is dropped, the others kept.
  std::string good = UserInfoJson({{"zip", "06236"}});
  good.insert(good.size() - 1, ",\"name\":\"00ff\"");
  EXPECT_EQ(bho_->PutUserInfo(Bstr(ToWide(good))), S_OK);
  ASSERT_EQ(bho_->user_info().size(), 1u);
  EXPECT_EQ(bho_->user_info().at(u"zip"), u"06236");
  // Phone token round trip.
  ASSERT_EQ(bho_->GetPhoneNo(Bstr(u"01012345678"), &out), S_OK);
  std::string phone;
  ASSERT_TRUE(
      ReadPhoneToken(keys_.phone_token_key, ToUtf8(out.view()), &phone));
  EXPECT_EQ(phone, "01012345678");
}

TEST_F(KyxParloBhoTest, OverlayReplacedClosedAndOldModes) {
  ComPtr<IHtmlDocument> site = LoadSitePage();
  ASSERT_EQ(bho_->StartClient(site.get()), S_OK);
  // A second StartClient replaces the overlay instead of adding one; itemByName returns a single
  // element, not a collection, only when one element has the id.
  ASSERT_EQ(bho_->StartClient(site.get()), S_OK);
  ComPtr<IHtmlElementCollection> all;
  site->get_all(&all);
  ComPtr<IUnknown> found;
  all->itemByName(kClientMainId, &found);
  EXPECT_TRUE(found.As<IHtmlElement>()) << "exactly one overlay";
  EXPECT_EQ(bho_->CloseClient(), S_OK);
  // After CloseClient there is no overlay to resize.
  EXPECT_EQ(bho_->ResizeWindow(10, 10), S_FALSE);

  static const struct {
    int32_t mode;
    const char* holder_margin;
    const char* main_position;
  } kModes[] = {{11, "", ""}, {7, "100px", ""}, {5, "100px", "absolute"}};
  for (const auto& c : kModes) {
    DocumentOptions options;
    options.document_mode = c.mode;
    const std::u16string url =
        u"http://old.example.test/m" + ToWide(std::to_string(c.mode));
    tab_->AddPage(url, "<html><body><p id=a>a</p></body></html>", options);
    ASSERT_TRUE(tab_->Load(url));
    ComPtr<IHtmlDocument> doc = SiteDocument();
    ASSERT_EQ(bho_->StartClient(doc.get()), S_OK);
    ComPtr<IHtmlElement> holder, main;
    doc->getElementById(kFrameHolderId, &holder);
    doc->getElementById(kClientMainId, &main);
    ComPtr<IHtmlStyle> holder_style, main_style;
    holder->get_style(&holder_style);
    main->get_style(&main_style);
    Bstr margin, position;
    holder_style->get_marginTop(&margin);
    main_style->getAttribute(u"position", &position);
    EXPECT_EQ(ToUtf8(margin.view()), c.holder_margin) << c.mode;
    // Rows with an empty expected position skip the position check.
    if (*c.main_position) EXPECT_EQ(ToUtf8(position.view()), c.main_position);
    EXPECT_EQ(bho_->CloseClient(), S_OK);
  }

  // A body without children: no overlay, but the page is the client.
  tab_->AddPage(u"http://empty.example.test/", "<html><body></body></html>");
  ASSERT_TRUE(tab_->Load(u"http://empty.example.test/"));
  EXPECT_EQ(bho_->StartClient(SiteDocument().get()), S_FALSE);
  EXPECT_NE(bho_->client_document(), nullptr);
}

TEST_F(KyxParloBhoTest, FloatingPopupFromThePartnerButtonAndTeardown) {
  ComPtr<IHtmlDocument> site = LoadSitePage();
  // A foreign address opens nothing.
  EXPECT_EQ(bho_->PopupFloatingWindow(site.get(), Bstr(u"https://evil.test/x"),
                                      398, 166),
            S_OK);
  EXPECT_EQ(bho_->popup_host().popup(), nullptr);
  // A partner address opens the popup and makes the opener page the client document, so the codes
  // resolve again.
  EXPECT_EQ(bho_->PopupFloatingWindow(site.get(), Bstr(kPartnerPage), 398, 166),
            S_OK);
  ASSERT_NE(bho_->popup_host().popup(), nullptr);
  EXPECT_EQ(bho_->client_document(), site.get());
  Bstr code;
  EXPECT_EQ(bho_->GetChannelCode(&code), S_OK);
  EXPECT_EQ(code.str(), kSite);
  // The popup's page reaches the add-on as window.external, and is trusted
  // because it is on the partner host.
  ComPtr<IDispatch> external = bho_->PopupExternal();
  popup_tabs_.back()->CompleteNavigation();
  Variant r;
  EXPECT_EQ(Call(external.get(), u"GetClientVersion", {}, &r), S_OK);
  EXPECT_EQ(Text(r), "1.3.8.0");

  // The popup's page hands over the data and finishes: the opener page is
  // filled.
  const std::string info = UserInfoJson({{"name", "김철수"}});
  EXPECT_EQ(Call(external.get(), u"PutUserInfo", {Variant(ToWide(info))}),
            S_OK);
  EXPECT_EQ(Call(external.get(), u"NotifyDone", {Variant(0)}), S_OK);
  EXPECT_EQ(Value(site.get(), u"uname"), "김철수");
  EXPECT_EQ(bho_->client_document(), nullptr);

  // Detach of another page leaves the popup; of the opener closes it.
  ComPtr<IHtmlDocument> other = ServiceDocument();
  bho_->DocumentEventHandlerClose(other.get());
  EXPECT_NE(bho_->popup_host().popup(), nullptr);
  bho_->DocumentEventHandlerClose(site.get());
  EXPECT_EQ(bho_->popup_host().popup(), nullptr);

  // Teardown: popup closed, sink disconnected, handlers released.
  bho_->PopupFloatingWindow(site.get(), Bstr(kPartnerPage), 398, 166);
  tab_->QuitBrowser();
  EXPECT_EQ(bho_->popup_host().popup(), nullptr);
  EXPECT_FALSE(bho_->sink_connected());
  EXPECT_EQ(bho_->client_document(), nullptr);
  EXPECT_TRUE(bho_->handlers().empty());
  EXPECT_EQ(bho_->SetSite(nullptr), S_OK);
}

TEST_F(KyxParloBhoTest, SkippedAddressesFramesAndSameAddressTwice) {
  // Unsiting an object that was never sited succeeds.
  EXPECT_EQ(bho_->SetSite(nullptr), S_OK);  // never sited: harmless
  ASSERT_EQ(bho_->SetSite(tab_->browser().get()), S_OK);
  ASSERT_TRUE(tab_->Load(kSitePage));
  ComPtr<CDocumentEventHandler> first = bho_->handlers().begin()->second;
  // A second NavigateComplete2 of the same text replaces the handler.
  ASSERT_TRUE(tab_->Load(kSitePage));
  ASSERT_EQ(bho_->handlers().size(), 1u);
  EXPECT_NE(bho_->handlers().begin()->second.get(), first.get());
  // "about:blank" is ignored: the handlers stay.
  tab_->AddPage(u"about:blank", "<html><body></body></html>");
  tab_->Load(u"about:blank");
  EXPECT_EQ(bho_->handlers().size(), 1u);
  // A site that is not a browser is refused and nothing is stored.
  ASSERT_EQ(bho_->SetSite(nullptr), S_OK);
  // EventLog is no browser: SetSite answers S_FALSE and GetSite then finds no site stored.
  auto not_a_browser = MakeComObject<EventLog>();
  EXPECT_EQ(bho_->SetSite(not_a_browser.get()), S_FALSE);
  ComPtr<IUnknown> stored;
  EXPECT_EQ(bho_->GetSite(IUnknown::kIid, stored.ReleaseAndGetAddressOf()),
            E_FAIL);
}

TEST_F(KyxParloBhoTest, FillInProgressKeepsPlacementOut) {
  ComPtr<IHtmlDocument> site = LoadSitePage();
  CDocumentEventHandler& handler = *bho_->handlers().begin()->second;
  // While a fill runs, button placement is refused; afterwards it succeeds and picks join.html's
  // entry.
  handler.set_fill_in_progress(true);
  EXPECT_FALSE(handler.TryPlaceStartButton());
  handler.set_fill_in_progress(false);
  EXPECT_TRUE(handler.TryPlaceStartButton());
  EXPECT_EQ(handler.chosen_entry().site_code, kSite);
}

TEST_F(KyxParloBhoTest, FrameNavigationsKeepHandlersTopLevelOnesDropThem) {
  tab_->AddPage(u"http://shop.example.test/framed.html",
                "<html><body><iframe id=fr "
                "src='http://shop.example.test/join.html'></iframe>"
                "</body></html>");
  ASSERT_EQ(bho_->SetSite(tab_->browser().get()), S_OK);
  ASSERT_TRUE(tab_->Load(u"http://shop.example.test/framed.html"));
  // The frame's BeforeNavigate2 came after the top page's handler was made.
  EXPECT_EQ(bho_->handlers().size(), 2u);
  EXPECT_TRUE(bho_->handlers().count(u"http://shop.example.test/framed.html"));
  EXPECT_TRUE(bho_->handlers().count(kSitePage));
  // A top-level load empties the table.
  ASSERT_TRUE(tab_->Load(kOtherPage));
  EXPECT_TRUE(bho_->handlers().empty());
}

TEST_F(KyxParloBhoTest, PropertyChangePlacesTheButtonOnceTheFieldAppears) {
  tab_->AddPage(u"http://shop.example.test/late.html",
                "<html><body><form id=f><p id=p>wait</p></form></body></html>");
  ASSERT_EQ(bho_->SetSite(tab_->browser().get()), S_OK);
  ASSERT_TRUE(tab_->Load(u"http://shop.example.test/late.html"));
  ComPtr<IHtmlDocument> doc = SiteDocument();
  // late.html's entry matches, but its form lacks the fields, so no button is placed at load.
  EXPECT_FALSE(Has(doc.get(), kStartButtonId));
  ComPtr<IHtmlElement> p;
  doc->getElementById(u"p", &p);
  // The new field changes the document; once the loop runs, the handler places the button.
  ASSERT_EQ(p->insertAdjacentHTML(u"afterend", u"<input id=uname type=text>"),
            S_OK);
  PumpMessages(loop_);
  EXPECT_TRUE(Has(doc.get(), kStartButtonId));
  EXPECT_EQ(bho_->handlers().begin()->second->chosen_entry().site_code, kSite);
}

TEST_F(KyxParloBhoTest, TabStateHidesAndShowsThePopup) {
  ComPtr<IHtmlDocument> site = LoadSitePage();
  ASSERT_EQ(bho_->PopupFloatingWindow(site.get(), Bstr(kPartnerPage), 398, 166),
            S_OK);
  // The popup is visible only after its page completes and the loop runs.
  ASSERT_TRUE(popup_tabs_.back()->CompleteNavigation());
  PumpMessages(loop_);
  const Hwnd popup = bho_->popup_host().popup()->hwnd();
  ASSERT_TRUE(wm_.IsWindowVisible(popup));
  // The first state change hides the popup with the tab and the second shows it again.
  tab_->ChangeWindowState(1);
  EXPECT_FALSE(wm_.IsWindowVisible(popup));
  tab_->ChangeWindowState(3);
  EXPECT_TRUE(wm_.IsWindowVisible(popup));
}

}  // namespace
}  // namespace corvane
