// The road of one recognised page with the service on a real loopback HTTP
// server reached through the libcurl network: navigation → catalogue →
// handler → start button (own template, both partner templates, a banner)
// → client (overlay or floating popup) → the client page's script calls by
// name → NotifyDone(0) → every kind of field filled → client closed. The
// server's request log shows what was fetched and how often.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/test_keys.h"
#include "core/text/text_convert.h"
#include "formfill/channel_list.h"
#include "formfill/client_overlay.h"
#include "formfill/form_filler_test_support.h"
#include "formfill/kyx_parlo_bho.h"
#include "formfill/kyx_road_loopback_test_support.h"
#include "formfill/start_button.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/hosted_browser/memory_hosted_browser.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/http_server/http_server.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"
#include "service/service_crypto.h"

namespace corvane {
namespace {

using formfill_test::EventLog;

using road_test::DirectLoopback;
using road_test::FieldListJson;
using road_test::kBannerHtml;
using road_test::kChannelList;
using road_test::kOtherPage;
using road_test::kPartner;
using road_test::kPartnerPage;
using road_test::kRoads;
using road_test::Opens;
using road_test::RoadCase;
using road_test::SiteHtml;
using road_test::SiteListJson;
using road_test::TempFolder;

// A reply of `status` with `body`.
ServerResponse Reply(int status, std::string body) {
  ServerResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

class KyxRoadLoopbackTest : public ::testing::Test {
 protected:
  // Registers every route before anything can fetch, so the first navigation already finds the
  // site list, channel list, banner and field lists on the loopback server.
  KyxRoadLoopbackTest() {
    server_.Serve("/data/site/list.json", Reply(200, SiteListJson()));
    server_.Serve("/data/site/banner/qyr_channel.list",
                  Reply(200, kChannelList));
    server_.Serve("/data/site/banner/100.html", Reply(200, kBannerHtml));
    // Field lists are matched on the exact query string, so a request for a road is answered only
    // when its query reads "e=y&siteCode=" followed by that road's code, with nothing else and in
    // that order; any other query gets a 404 with an empty body.
    server_.Handle(
        "/data/site/field/list.json", [](const ServerRequest& request) {
          for (const RoadCase& c : kRoads) {
            if (request.query == std::string("e=y&siteCode=") + c.site_code) {
              return Reply(200, FieldListJson(c));
            }
          }
          return Reply(404, "");
        });
    WindowParams frame;
    frame.class_name = u"IEFrame";
    frame.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
    frame.rect = {100, 100, 1100, 800};
    frame_ = wm_.CreateWindow(std::move(frame));
    tab_ = std::make_unique<TabDriver>(loop_, ToWindowId(frame_));
    // Every road page serves the same site markup, so the roads differ only in what the catalogue
    // and the field lists say about them.
    for (const RoadCase& c : kRoads) tab_->AddPage(ToWide(c.page), SiteHtml());
    // A page with no recognised form; loading it ends a road and lets the test check that the
    // handler is dropped.
    tab_->AddPage(kOtherPage, "<html><body><p id=x>x</p></body></html>");
    // The same test key set 0 is used later to unwrap the crypto seed and to encrypt the user
    // data, so the client side and the service side share one key set.
    const KeySet& set = TestKeySet(0);
    keys_.service_public_key_der = set.service_public_key_der;
    keys_.client_private_key_der = set.client_private_key_der;
    keys_.phone_token_key = set.phone_token_key;
    // The helper object is made in the body, after every member initialiser has run, because it
    // takes `env_`, which refers to most of the fixture's members.
    bho_ = MakeComObject<CKyxParloBho>(env_);
    // A separate tab hosts the overlay's client page, so loading it never replaces the site
    // document held by `tab_`.
    service_tab_ = std::make_unique<TabDriver>(loop_, 0x3000);
    service_tab_->AddPage(ClientPage(),
                          "<html><body><p>client</p></body></html>");
  }
  ~KyxRoadLoopbackTest() override {
    // Detaches the helper from the tab before the members it refers to are destroyed in reverse
    // declaration order.
    if (bho_) bho_->SetSite(nullptr);
  }

  std::u16string ClientPage() const {
    // The server's base URL is only known at run time, so the client page address is built from it
    // rather than written out.
    return ToWide(server_.BaseUrl()) + kClientPagePath;
  }
  ComPtr<IHtmlDocument> SiteDocument() {
    ComPtr<IHtmlDocument> document;
    tab_->browser()->get_Document(&document);
    return document;
  }
  // The overlay frame's page, with the script object published on it as
  // the frame's DocumentComplete does.
  ComPtr<IDispatch> ClientPageObject() {
    // Loads the client page, installs the script interface on it, then reads the window's "kyxbho"
    // property through IDispatchEx; if that name is not found the result is null, which the test's
    // ASSERT_TRUE(kyx) then reports.
    EXPECT_TRUE(service_tab_->Load(ClientPage()));
    ComPtr<IHtmlDocument> document;
    service_tab_->browser()->get_Document(&document);
    EXPECT_EQ(bho_->InstallWebInterface(document.get()), S_OK);
    ComPtr<IHtmlWindow> window;
    document->get_parentWindow(&window);
    ComPtr<IDispatchEx> ex = window.As<IDispatchEx>();
    DISPID id = DISPID_UNKNOWN;
    if (!ex || Failed(ex->GetDispID(u"kyxbho", 0, &id))) return nullptr;
    Variant value;
    ex->Invoke(id, DISPATCH_PROPERTYGET, {}, &value);
    return value.AsDispatch();
  }
  static HRESULT Call(IDispatch* object, std::u16string_view name,
                      std::vector<Variant> args, Variant* result = nullptr) {
    DISPID id = DISPID_UNKNOWN;
    // Resolves the name first; a failed lookup's HRESULT is returned unchanged, so a missing
    // method shows up as a failed call rather than a crash.
    if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
    Variant ignored;
    // Callers that do not want the result still need somewhere for Invoke to write it, hence the
    // local `ignored`.
    return object->Invoke(id, DISPATCH_METHOD, args,
                          result ? result : &ignored);
  }
  static std::string Text(const Variant& v) {
    const Bstr* b = v.AsBstr();
    return b ? (b->is_null() ? "<null>" : ToUtf8(b->view())) : "<none>";
  }
  static ComPtr<IHtmlElement> ById(IHtmlDocument* document,
                                   std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document->getElementById(id, &element);
    return element;
  }
  static std::string Value(IHtmlDocument* document, std::u16string_view id) {
    ComPtr<IHtmlElement> element = ById(document, id);
    Bstr value;
    // Only input and select elements are read; any other element leaves `value` empty and the
    // result is "".
    if (auto input = element.As<IHtmlInputElement>()) {
      input->get_value(&value);
    } else if (auto select = element.As<IHtmlSelectElement>()) {
      select->get_value(&value);
    }
    return ToUtf8(value.view());
  }
  static bool Checked(IHtmlDocument* document, std::u16string_view id) {
    bool checked = false;
    // Anything that is not an input element counts as unchecked.
    if (auto input = ById(document, id).As<IHtmlInputElement>())
      input->get_checked(&checked);
    return checked;
  }
  static std::string Attribute(IHtmlElement* element,
                               std::u16string_view name) {
    Bstr value;
    // A null element yields an empty string instead of a call.
    if (element) element->getAttribute(name, &value);
    return ToUtf8(value.view());
  }
  // The user data as the service page hands it over: each value encrypted
  // to the client's public key.
  static std::string UserInfoJson(
      const std::vector<std::pair<std::string, std::string>>& values) {
    std::string json = "{";
    for (const auto& [key, plain] : values) {
      std::string cipher;
      EXPECT_TRUE(EncryptForClient(TestKeySet(0).client_public_key_der, plain,
                                   &cipher));
      // The comma goes before every pair but the first, since only after the first pair is the
      // text longer than the opening "{".
      if (json.size() > 1) json += ",";
      json += "\"" + key + "\":\"" + cipher + "\"";
    }
    return json + "}";
  }
  // Requests per path ("path?query" for the field lists).
  std::map<std::string, int> RequestCounts() const {
    std::map<std::string, int> counts;
    for (const ServerRequest& request : server_.Requests()) {
      // Keys are "METHOD target", e.g. "GET /data/site/list.json", and a field list's target keeps
      // its query, so each site code is counted on its own.
      ++counts[request.method + " " + request.target];
    }
    return counts;
  }

  // The client page's part of the road, through the script object by name:
  // identity, codes, crypto, user data, resize; then NotifyDone(0).
  void PlayClientPage(IDispatch* kyx, const RoadCase& c, Opens opens) {
    Variant r;
    EXPECT_EQ(Call(kyx, u"GetClientId", {}, &r), S_OK);
    // 36 characters is the length of a UUID in its usual hyphenated text form, 8-4-4-4-12 plus
    // four hyphens.
    EXPECT_EQ(Text(r).size(), 36u);
    EXPECT_EQ(Call(kyx, u"GetClientVersion", {}, &r), S_OK);
    EXPECT_EQ(Text(r), "1.3.8.0");
    const struct {
      const char16_t* name;
      std::string value;
    } kCodes[] = {{u"GetChannelCode", c.site_code},
                  {u"GetSubCode", "7"},
                  {u"GetServiceCode", "SV"},
                  {u"GetCtgCode", "4"}};
    for (const auto& code : kCodes) {
      EXPECT_EQ(Call(kyx, code.name, {}, &r), S_OK) << ToUtf8(code.name);
      EXPECT_EQ(Text(r), code.value) << ToUtf8(code.name);
    }

    // ASSERT rather than EXPECT: the channel key unwrapped from InitCrypto's result is what the
    // next steps use to decrypt and encrypt, so nothing after it means anything if it fails.
    ASSERT_EQ(Call(kyx, u"InitCrypto", {}, &r), S_OK);
    ASSERT_NE(r.AsBstr(), nullptr);
    ChannelKey key;
    ASSERT_TRUE(UnwrapSeed(TestKeySet(0).service_private_key_der,
                           ToUtf8(r.AsBstr()->view()), &key));
    // EncryptText is checked by decrypting with the unwrapped key, and DecryptText by feeding it
    // text encrypted with that key, so both directions go through one channel key.
    ASSERT_EQ(Call(kyx, u"EncryptText", {Variant(u"홍길동")}, &r), S_OK);
    std::string plain;
    ASSERT_TRUE(ChannelDecrypt(key, ToUtf8(r.AsBstr()->view()), &plain));
    EXPECT_EQ(plain, "홍길동");
    std::string cipher;
    ASSERT_TRUE(ChannelEncrypt(key, "서울", &cipher));
    ASSERT_EQ(Call(kyx, u"DecryptText", {Variant(ToWide(cipher))}, &r), S_OK);
    EXPECT_EQ(Text(r), "서울");

    const std::string info =
        UserInfoJson({{"name", "홍길동"},
                      {"phone_no", "01012345678"},
                      {"zip", "04524"},
                      {"addr", "서울"},
                      {"addr_detail", "101호"},
                      {"birth", "19900305"},
                      {"gender", "F"},
                      {"email", "hong@mail.example.test"}});
    EXPECT_EQ(Call(kyx, u"PutUserInfo", {Variant(ToWide(info))}), S_OK);
    // All eight values arrive, and "addr_detail" reads as plain "101호", so the helper decrypted
    // each one with the client's private key.
    EXPECT_EQ(bho_->user_info().size(), 8u);
    EXPECT_EQ(bho_->user_info().at(u"addr_detail"), u"101호");
    switch (opens) {
      case Opens::kOverlay: {
        // In the overlay the resize shows up in the site document: the client frame's width
        // attribute becomes "400". In the popup only the call's result is checked.
        EXPECT_EQ(Call(kyx, u"ResizeWindow", {Variant(400), Variant(300)}),
                  S_OK);
        ComPtr<IHtmlElement> frame = ById(SiteDocument().get(), kClientFrameId);
        ASSERT_TRUE(frame);
        Bstr width;
        frame.As<IHtmlIFrameElement>()->get_width(&width);
        EXPECT_EQ(ToUtf8(width.view()), "400");
        break;
      }
      case Opens::kPopup:
        EXPECT_EQ(Call(kyx, u"PopupResize", {Variant(400), Variant(300)}),
                  S_OK);
        break;
    }
  }

  // Checks every field of the filled form and the events the page heard.
  static void ExpectFilled(IHtmlDocument* site, const RoadCase& c,
                           const EventLog& log) {
    static const struct {
      const char16_t* id;
      const char* value;
    } kValues[] = {
        {u"uname", "홍길동"},
        {u"m1", "010"},
        {u"m2", "1234"},
        {u"m3", "5678"},
        {u"zip", "04524"},
        {u"addr2", "101호"},
        {u"by", "1990"},
        {u"bm", "3"},
        {u"bd", "05"},
        {u"e1", "hong"},
        {u"e2", "mail.example.test"},
    };
    for (const auto& v : kValues) {
      EXPECT_EQ(Value(site, v.id), v.value) << ToUtf8(v.id);
    }
    // Gender "F" selects the female radio button and leaves the male one clear.
    EXPECT_TRUE(Checked(site, u"gf"));
    EXPECT_FALSE(Checked(site, u"gm"));

    using Events = std::vector<std::string>;
    // Text, tel-as-text and email inputs: as a user's typing.
    for (const char* id : {"uname", "m1", "m2", "zip", "e1", "e2"}) {
      EXPECT_EQ(log.Of(id), (Events{"focus", "change", "blur"})) << id;
    }
    // The custom list's item is clicked twice, the other left alone.
    EXPECT_EQ(log.Of("li_seoul"), (Events{"click", "click"}));
    EXPECT_TRUE(log.Of("li_busan").empty());
    // The month list has no "03": the second try with "3" found it.
    const Events month = log.Of("bm");
    EXPECT_NE(std::find(month.begin(), month.end(), "change"), month.end());
    const Events female = log.Of("gf");
    EXPECT_NE(std::find(female.begin(), female.end(), "click"), female.end());
    // The agreement is either a real checkbox, which gets the full typing sequence with two change
    // events, or a clickable box clicked once while the checkbox stays clear; the table's
    // `agree_type` decides which is expected.
    if (std::string_view(c.agree_type) == "checkbox") {
      EXPECT_TRUE(Checked(site, u"ok"));
      EXPECT_EQ(log.Of("ok"),
                (Events{"focus", "click", "change", "change", "blur"}));
      EXPECT_TRUE(log.Of("agreebox").empty());
    } else {
      EXPECT_FALSE(Checked(site, u"ok"));
      EXPECT_EQ(log.Of("agreebox"), (Events{"click"}));
      EXPECT_TRUE(log.Of("ok").empty());
    }
  }

  TempFolder cache_folder_;
  // Set before the server and the network are built, since members are initialised in declaration
  // order.
  std::string direct_ = DirectLoopback();
  LoopbackHttpServer server_;
  // The network's cache lives in the temporary folder, which is declared earlier and so exists
  // first.
  CurlNetwork network_{cache_folder_.path()};
  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  MemoryWindowManager& wm_ = desktop_.memory_windows();
  Hwnd frame_;
  std::unique_ptr<TabDriver> tab_;
  std::vector<std::unique_ptr<TabDriver>> popup_tabs_;
  // Each popup control the host asks for gets its own tab driver that serves the partner page;
  // `popup_tabs_` keeps them alive, and the test drives the newest one through back().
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
  // The service context reads the server's base URL, so `server_` must be declared before it;
  // `catalogue_` and `env_` in turn depend on it.
  ServiceContext service_{network_, clock_, server_.BaseUrl(), kPartner,
                          "https://update.example.test"};
  SiteCatalogue catalogue_{service_};
  FieldListCache cache_;
  MemorySettingsStore settings_;
  FakeUuidSource uuids_;
  CryptoKeys keys_;
  KyxParloEnvironment env_{
      service_, catalogue_,
      cache_,   settings_,
      uuids_,   loop_,
      keys_,    PopupEnvironment{desktop_, browsers_, module_, screen_}};
  ComPtr<CKyxParloBho> bho_;
  std::unique_ptr<TabDriver> service_tab_;
};

TEST_F(KyxRoadLoopbackTest,
       EveryStartButtonTemplateFromNavigationToFilledForm) {
  ASSERT_TRUE(server_.ok());
  ASSERT_FALSE(cache_folder_.path().empty());
  // Attaching to the tab must come before the first Load, or no navigation would reach the helper.
  ASSERT_EQ(bho_->SetSite(tab_->browser().get()), S_OK);

  for (const RoadCase& c : kRoads) {
    SCOPED_TRACE(c.name);
    const std::u16string page = ToWide(c.page);
    // Navigation: the catalogue knows the page, a handler is attached, the
    // button is placed before the first element of the top field.
    ASSERT_TRUE(tab_->Load(page));
    ComPtr<IHtmlDocument> site = SiteDocument();
    // Exactly one handler, keyed by the page URL; the previous road's handler was dropped when the
    // other page was loaded.
    ASSERT_EQ(bho_->handlers().size(), 1u);
    ASSERT_TRUE(bho_->handlers().count(page));
    CDocumentEventHandler& handler = *bho_->handlers().begin()->second;
    EXPECT_EQ(handler.chosen_entry().site_code, ToWide(c.site_code));
    ComPtr<IHtmlElement> button = ById(site.get(), kStartButtonId);
    ASSERT_TRUE(button);
    // A later placement (a property change) finds the button there and the
    // field list in the cache.
    EXPECT_TRUE(handler.TryPlaceStartButton());

    switch (c.kind) {
      case StartButtonKind::kOwn:
      case StartButtonKind::kPartner151:
      case StartButtonKind::kPartner156: {
        Bstr html;
        button->get_outerHTML(&html);
        // The own template calls StartClient; both partner templates instead open the partner page
        // in a floating window of 398 by 166. Each template's width, 149, 151 or 156, must appear
        // in its markup.
        const bool partner = c.kind != StartButtonKind::kOwn;
        const std::string markup = ToUtf8(html.view());
        EXPECT_EQ(
            markup.find("kyxbho.StartClient(document)") != std::string::npos,
            !partner);
        EXPECT_EQ(markup.find("kyxbho.PopupFloatingWindow(document,'" +
                              ToUtf8(kPartnerPage) + "',398,166)") !=
                      std::string::npos,
                  partner)
            << markup;
        const char* width =
            c.kind == StartButtonKind::kOwn
                ? "149"
                : (c.kind == StartButtonKind::kPartner151 ? "151" : "156");
        EXPECT_NE(markup.find(width), std::string::npos) << markup;
        break;
      }
      case StartButtonKind::kBannerCached:
      case StartButtonKind::kBannerFresh:
        EXPECT_TRUE(ById(site.get(), u"banner_img"));
        break;
      // The table must not contain a road without a button, so reaching this case fails the test.
      case StartButtonKind::kNone:
        FAIL() << "no button case in the table";
    }

    // The click: the button's script call, then the client page.
    ComPtr<IDispatch> kyx;
    switch (c.opens) {
      case Opens::kOverlay: {
        // Opening the overlay inserts a frame whose src is the client page and a main container;
        // both must be present before the client page is played.
        ASSERT_EQ(bho_->StartClient(site.get()), S_OK);
        ComPtr<IHtmlElement> frame = ById(site.get(), kClientFrameId);
        ASSERT_TRUE(frame);
        EXPECT_EQ(Attribute(frame.get(), u"src"), ToUtf8(ClientPage()));
        EXPECT_TRUE(ById(site.get(), kClientMainId));
        kyx = ClientPageObject();
        break;
      }
      case Opens::kPopup:
        // The popup host's factory adds a tab to `popup_tabs_`, whose navigation is completed by
        // hand before the script object is taken from the popup.
        ASSERT_EQ(
            bho_->PopupFloatingWindow(site.get(), Bstr(kPartnerPage),
                                      kPartnerPopupWidth, kPartnerPopupHeight),
            S_OK);
        ASSERT_NE(bho_->popup_host().popup(), nullptr);
        ASSERT_FALSE(popup_tabs_.empty());
        ASSERT_TRUE(popup_tabs_.back()->CompleteNavigation());
        kyx = bho_->PopupExternal();
        break;
    }
    ASSERT_TRUE(kyx);
    // In both ways of opening, the helper keeps the site document as the client's document until
    // the client closes.
    EXPECT_EQ(bho_->client_document(), site.get());
    PlayClientPage(kyx.get(), c, c.opens);

    auto log = MakeComObject<EventLog>();
    ComPtr<IEventTarget> target = site.As<IEventTarget>();
    // Listeners are added after the client page is played and in the capture phase, so the log
    // holds only the events caused by the fill, from every element of the document.
    for (const char16_t* type : {u"focus", u"blur", u"click", u"change",
                                 u"keydown", u"keypress", u"keyup"}) {
      target->addEventListener(type, log.get(), true);
    }
    // The form is checked right after this call returns, with no turn of the message loop in
    // between.
    EXPECT_EQ(Call(kyx.get(), u"NotifyDone", {Variant(0)}), S_OK);
    ExpectFilled(site.get(), c, *log);

    // The client is closed and its document released.
    EXPECT_FALSE(ById(site.get(), kClientMainId));
    EXPECT_EQ(bho_->client_document(), nullptr);
    if (c.opens == Opens::kPopup) {
      // NotifyDone closes the client, not the window: the partner page
      // closes its popup itself.
      ASSERT_NE(bho_->popup_host().popup(), nullptr);
      EXPECT_EQ(Call(kyx.get(), u"PopupClose", {}), S_OK);
      EXPECT_EQ(bho_->popup_host().popup(), nullptr);
    }
    // Leaving the road drops its handler, so the next road again starts with exactly one.
    ASSERT_TRUE(tab_->Load(kOtherPage));
    EXPECT_TRUE(bho_->handlers().empty());
  }

  // Each list once: the catalogue loads once, every field list is fetched
  // once while cached, the banner once; nothing else.
  std::map<std::string, int> expected = {
      {"GET /data/site/list.json", 1},
      {"GET /data/site/banner/qyr_channel.list", 1},
      {"GET /data/site/banner/100.html", 1},
  };
  // One field-list request per road's site code; with the three shared lists above, any other
  // request or repeat makes the maps differ.
  for (const RoadCase& c : kRoads) {
    expected["GET /data/site/field/list.json?e=y&siteCode=" +
             std::string(c.site_code)] = 1;
  }
  EXPECT_EQ(RequestCounts(), expected);
  // The channel list's line reached the catalogue too.
  EXPECT_NE(catalogue_.FindExact(u"http://channel.example.test/join.html"),
            nullptr);

  // A second visit within the field list's lifetime fetches nothing.
  ASSERT_TRUE(tab_->Load(ToWide(kRoads[0].page)));
  EXPECT_TRUE(ById(SiteDocument().get(), kStartButtonId));
  EXPECT_EQ(RequestCounts(), expected);

  // Once the field list's lifetime has passed, the next visit fetches it
  // again; the site list stays loaded.
  ASSERT_TRUE(tab_->Load(kOtherPage));
  // Advancing by exactly the lifetime is enough for the cached list to count as expired on the
  // next visit, so only the first road's field-list count rises to 2 while the site list stays at
  // 1.
  clock_.Advance(kFieldListLifetimeMs);
  ASSERT_TRUE(tab_->Load(ToWide(kRoads[0].page)));
  EXPECT_TRUE(ById(SiteDocument().get(), kStartButtonId));
  ++expected["GET /data/site/field/list.json?e=y&siteCode=" +
             std::string(kRoads[0].site_code)];
  EXPECT_EQ(RequestCounts(), expected);
}

}  // namespace
}  // namespace corvane
