/*
 * Runs CVeyLumenoBho against the in-memory tab, window manager, clock, settings and network that
 * SigninTab supplies. The fixture's constructor registers five made-up pages, and each test sites
 * the object on the tab's browser with Site(). It then loads pages and inspects the handler map,
 * the page's "dralobho" object, message boxes, settings and network sends. One Load runs through
 * the download-complete step, so the icon, script object and toast are already in place when Load
 * returns. Handles passed to Exec and PutAccountInfo must come from controller_handles(); raw
 * controller addresses and made-up numbers are checked to be refused.
 */
#include "signin/vey_lumeno_bho.h"

#include <string>
#include <vector>

#include "core/identity/product_keys.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"
#include "platform/memory/network/memory_network.h"
#include "signin/signin_settings.h"
#include "signin/vey_lumeno_bho_test_support.h"
#include "signin/vey_script_test_support.h"

namespace corvane {
namespace {

using vey_test::SigninTab;

// Made-up sites of the built-in table, and one the table does not know.
constexpr char16_t kInlinePage[] = u"https://www.fictional-portal-a.com/login";
// Pages on fictional-portal-a.com match a built-in row that places the start icon, while
// kPanelPage matches a floating-panel row; kUnknownPage matches no row at all.
constexpr char16_t kPanelPage[] = u"https://www.fictional-social.com/";
constexpr char16_t kUnknownPage[] = u"https://www.unknown-site.example/login";
constexpr char16_t kNoFormPage[] = u"https://www.fictional-portal-a.com/news";
constexpr char16_t kFramedPage[] = u"https://www.fictional-portal-a.com/framed";

// The inputs' ids uid and upw are what t_.Value reads back after PutAccountInfo. Because
// kInlinePage and kUnknownPage both serve this form, only the site table tells them apart.
constexpr char kLoginForm[] =
    "<html><body><p id=other>welcome</p><form id=f>"
    "<input type=text name=userid id=uid>"
    "<input type=password name=userpw id=upw>"
    "<input type=submit id=go></form></body></html>";
// This is served at the floating-panel site; its email input is the target of the mouse move in
// the statistics test.
constexpr char kSocialForm[] =
    "<html><body><form id=f><input type=text name=email id=email>"
    "<input type=password name=pass id=pass></form></body></html>";

class VeyLumenoBhoTest : public ::testing::Test {
 protected:
  VeyLumenoBhoTest() {
    for (const char16_t* page : {kInlinePage, kUnknownPage}) {
      t_.tab.AddPage(page, kLoginForm);
    }
    t_.tab.AddPage(kPanelPage, kSocialForm);
    t_.tab.AddPage(kNoFormPage, "<html><body><p>news</p></body></html>");
    // The top document here has no inputs, and its frame loads the login address, so one Load
    // yields two handlers with only one HasFields.
    t_.tab.AddPage(kFramedPage,
                   "<html><body><iframe id=fr src='https://"
                   "www.fictional-portal-a.com/login'></iframe></body></html>");
  }

  CVeyLumenoBho& bho() { return *t_.bho; }
  void Site() { ASSERT_EQ(bho().SetSite(t_.tab.browser().get()), S_OK); }
  const std::vector<MemoryMessageBoxes::Record>& Boxes() {
    return t_.desktop.boxes().shown();
  }
  // The page's "dralobho" object, as the page's script reaches it.
  ComPtr<IDispatch> PageObject() {
    ComPtr<IHtmlWindow> window;
    t_.Document()->get_parentWindow(&window);
    ComPtr<IDispatchEx> ex = window.As<IDispatchEx>();
    DISPID id = DISPID_UNKNOWN;
    if (!ex || Failed(ex->GetDispID(u"dralobho", 0, &id))) return nullptr;
    Variant value;
    ex->Invoke(id, DISPATCH_PROPERTYGET, {}, &value);
    return value.AsDispatch();
  }
  // It returns the name lookup's error if that fails, else Invoke's HRESULT, and drops the result
  // value; the page-bound object answers S_FALSE for members it does not expose.
  static HRESULT Call(IDispatch* object, std::u16string_view name,
                      std::vector<Variant> args) {
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
    Variant ignored;
    return object->Invoke(id, DISPATCH_METHOD, args, &ignored);
  }

  MemoryNetwork network_;
  // network_ is declared first, so it is built before t_ and destroyed after it.
  SigninTab t_{network_, "https://dralo.example.test"};
};

// The cases show a case-sensitive prefix match: "about:blank#top" and "about:Tabsxyz" are skipped,
// "about:tabs" differs in case, "about:blan" is shorter than the prefix, and the empty address is
// not skipped.
TEST(SkippedSigninAddressTest, PrefixesAreSkipped) {
  static const struct {
    const char16_t* url;
    bool skipped;
  } kCases[] = {
      {u"about:blank", true},
      {u"about:blank#top", true},
      {u"about:Tabs", true},
      {u"about:Tabsxyz", true},
      {u"javascript:void(0)", true},
      {u"about:tabs", false},
      {u"about:blan", false},
      {u"", false},
      {u"https://www.fictional-portal-a.com/", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsSkippedSigninAddress(c.url), c.skipped) << ToUtf8(c.url);
  }
}

// The four listed interfaces come from the object itself, but the browser-events interface does
// not, because events arrive through the separate sink object.
TEST_F(VeyLumenoBhoTest, InterfacesInOrderAndTheSafetyRule) {
  IUnknown* unknown = bho().GetUnknown();
  for (const IID& iid : {IVeyLumenoBho::kIid, IDispatch::kIid,
                         IObjectWithSite::kIid, IObjectSafety::kIid}) {
    ComPtr<IUnknown> found;
    EXPECT_EQ(unknown->QueryInterface(iid, found.ReleaseAndGetAddressOf()),
              S_OK);
  }
  ComPtr<IUnknown> sink;
  EXPECT_EQ(unknown->QueryInterface(IWebBrowserEvents::kIid,
                                    sink.ReleaseAndGetAddressOf()),
            E_NOINTERFACE);
  // Both outputs start at 9 so the checks prove that GetInterfaceSafetyOptions wrote them: it
  // reports 3 supported and 0 enabled.
  uint32_t supported = 9, enabled = 9;
  EXPECT_EQ(bho().GetInterfaceSafetyOptions(IVeyLumenoBho::kIid, &supported,
                                            &enabled),
            S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 0u);
  // Enabling bit 1 is accepted and then reads back as enabled 1; bit 4 lies outside the supported
  // 3 and gives E_FAIL; an interface the object lacks gives E_NOINTERFACE.
  EXPECT_EQ(bho().SetInterfaceSafetyOptions(IDispatch::kIid, 1, 1), S_OK);
  EXPECT_EQ(bho().SetInterfaceSafetyOptions(IDispatch::kIid, 4, 4), E_FAIL);
  EXPECT_EQ(bho().SetInterfaceSafetyOptions(IWebBrowserEvents::kIid, 1, 1),
            E_NOINTERFACE);
  EXPECT_EQ(
      bho().GetInterfaceSafetyOptions(IDispatch::kIid, &supported, &enabled),
      S_OK);
  EXPECT_EQ(enabled, 1u);
}

TEST_F(VeyLumenoBhoTest, SetSiteMakesTheTabsObjectsAndNullUndoesThem) {
  // Nothing harmful before any site, and nothing stored for a non-browser.
  EXPECT_EQ(bho().SetSite(nullptr), S_OK);
  // A site that is not a browser gives S_FALSE and leaves the object uninitialized.
  auto not_a_browser = MakeComObject<vey_test::RecordingAddon>();
  EXPECT_EQ(bho().SetSite(not_a_browser->GetUnknown()), S_FALSE);
  EXPECT_FALSE(bho().initialized());

  Site();
  EXPECT_TRUE(bho().initialized());
  EXPECT_EQ(bho().browser_window(), t_.windows.frame());
  EXPECT_EQ(bho().tab_window(), t_.windows.view());
  ASSERT_NE(bho().web_view(), nullptr);
  ASSERT_NE(bho().floating_panel(), nullptr);
  const Hwnd panel = bho().floating_panel()->hwnd();
  EXPECT_TRUE(t_.wm.IsWindow(panel));
  // The floating panel is a real window owned by the tab's view window, so the test can later
  // check that it is destroyed.
  EXPECT_EQ(t_.wm.GetOwner(panel), t_.windows.view());
  // The built-in rows are there; the channel list was not reachable.
  EXPECT_NE(t_.sites.Find(u"fictional-portal-a.com"), nullptr);
  ComPtr<IWebBrowser> site;
  EXPECT_EQ(bho().GetSite(IWebBrowser::kIid, site.ReleaseAndGetAddressOf()),
            S_OK);

  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  EXPECT_EQ(bho().handlers().size(), 1u);
  // A null site undoes everything SetSite built: handlers, web view and panel window go, and
  // GetSite then fails with E_FAIL.
  EXPECT_EQ(bho().SetSite(nullptr), S_OK);
  EXPECT_FALSE(bho().initialized());
  EXPECT_EQ(bho().web_view(), nullptr);
  EXPECT_FALSE(t_.wm.IsWindow(panel));
  EXPECT_TRUE(bho().handlers().empty());
  EXPECT_EQ(bho().GetSite(IWebBrowser::kIid, site.ReleaseAndGetAddressOf()),
            E_FAIL);
  // Events no longer arrive.
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  EXPECT_TRUE(bho().handlers().empty());
  // A second null site after teardown still returns S_OK.
  EXPECT_EQ(bho().SetSite(nullptr), S_OK);
}

TEST_F(VeyLumenoBhoTest, EveryDocumentGetsAHandlerUntilTheNextTopNavigation) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kFramedPage));
  // The top document and its frame, each matched against the table.
  ASSERT_EQ(bho().handlers().size(), 2u);
  // The download-complete step ran and the current handler was let go.
  EXPECT_EQ(bho().current_handler(), nullptr);
  int with_fields = 0;
  for (const auto& [key, handler] : bho().handlers()) {
    EXPECT_TRUE(handler->controller().matched());
    with_fields += handler->controller().HasFields() ? 1 : 0;
  }
  EXPECT_EQ(with_fields, 1);  // the frame's login form

  ASSERT_TRUE(t_.tab.Load(kUnknownPage));
  ASSERT_EQ(bho().handlers().size(), 1u);
  // An unknown site still gets a handler, but its controller is not matched.
  EXPECT_FALSE(bho().handlers().begin()->second->controller().matched());
  // An unknown site gets neither icon nor script object.
  EXPECT_FALSE(t_.ById(u"jov_start_button"));
  EXPECT_FALSE(PageObject());
}

TEST_F(VeyLumenoBhoTest, SkippedAddressesGetNoHandlerAndKeepTheOldOnes) {
  t_.tab.AddPage(u"about:blank#login", kLoginForm);
  t_.tab.AddPage(u"javascript:login()", kLoginForm);
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  ASSERT_EQ(bho().handlers().size(), 1u);
  // Neither the navigation's start nor its end reaches the handlers.
  for (const char16_t* skipped :
       {u"about:blank#login", u"javascript:login()"}) {
    // These loads must leave the handler from kInlinePage in place and must not place the icon.
    ASSERT_TRUE(t_.tab.Load(skipped));
    EXPECT_EQ(bho().handlers().size(), 1u) << ToUtf8(skipped);
    EXPECT_FALSE(t_.ById(u"jov_start_button")) << ToUtf8(skipped);
  }
}

TEST_F(VeyLumenoBhoTest, DownloadCompleteOnAKnownPagePlacesTheIcon) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  EXPECT_TRUE(t_.ById(u"jov_start_button"));
  ComPtr<IDispatch> dralobho = PageObject();
  ASSERT_TRUE(dralobho);
  // The page's object is not the add-on object.
  EXPECT_FALSE(IsSameObject(dralobho.get(), bho().GetUnknown()));

  // A floating-panel site: nothing in the page, the script object only.
  ASSERT_TRUE(t_.tab.Load(kPanelPage));
  EXPECT_FALSE(t_.ById(u"jov_start_button"));
  EXPECT_TRUE(PageObject());
}

TEST_F(VeyLumenoBhoTest, ExecOnAPageTheTableCannotServeSaysSo) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kUnknownPage));
  EXPECT_EQ(bho().Exec(0), S_OK);
  ASSERT_EQ(Boxes().size(), 1u);
  const MessageBoxRequest& box = Boxes()[0].request;
  EXPECT_EQ(box.text, u"준비중인 사이트 입니다.");
  EXPECT_EQ(box.caption, u"루메노");
  EXPECT_EQ(box.icon, MessageBoxIcon::kWarning);
  // The warning box is owned by the browser frame window, and no web view is opened.
  EXPECT_EQ(box.owner, t_.windows.frame());
  EXPECT_EQ(bho().web_view()->main_view(), nullptr);

  // A known site without a login form: the same message.
  ASSERT_TRUE(t_.tab.Load(kNoFormPage));
  EXPECT_EQ(bho().Exec(0), S_OK);
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(VeyLumenoBhoTest, ExecOpensTheViewWithAHandleNeverAnAddress) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  // StartClient with a null document opens the service for the controller picked from the loaded
  // page, and the open type stays the icon type.
  ASSERT_EQ(bho().StartClient(nullptr), S_OK);
  CWebViewContainer* view = bho().web_view();
  ASSERT_NE(view->main_view(), nullptr);
  EXPECT_EQ(view->channel_code(), u"ZZ01000000");
  EXPECT_EQ(bho().open_type(), kOpenTypeIcon);
  const intptr_t param = view->param();
  LoginFieldController& controller =
      bho().handlers().begin()->second->controller();
  // The view receives an issued handle that Find maps back to the controller, and never the
  // controller's address.
  EXPECT_NE(param, reinterpret_cast<intptr_t>(&controller));
  EXPECT_EQ(bho().controller_handles().Find(param), &controller);
  EXPECT_TRUE(Boxes().empty());

  // Exec with a handle nobody issued does nothing at all.
  const size_t views_before = t_.control_tabs.size();
  // Neither a raw controller address nor an unissued number (param + 1000) shows a box or opens
  // another control tab.
  EXPECT_EQ(bho().Exec(reinterpret_cast<intptr_t>(&controller)), S_OK);
  EXPECT_EQ(bho().Exec(param + 1000), S_OK);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(t_.control_tabs.size(), views_before);

  // ToastPopupStartClient switches the recorded open type, which GetPopupOpenType then reports; a
  // null out-pointer gives E_POINTER.
  ASSERT_EQ(bho().ToastPopupStartClient(nullptr), S_OK);
  EXPECT_EQ(bho().open_type(), kOpenTypeToast);
  int32_t type = -1;
  EXPECT_EQ(bho().GetPopupOpenType(&type), S_OK);
  EXPECT_EQ(type, kOpenTypeToast);
  EXPECT_EQ(bho().GetPopupOpenType(nullptr), E_POINTER);
}

TEST_F(VeyLumenoBhoTest, PutAccountInfoFillsOnlyThroughALiveHandle) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  LoginFieldController& controller =
      bho().handlers().begin()->second->controller();
  const intptr_t handle = bho().controller_handles().Issue(&controller);

  // Both 0 and the raw controller address return S_OK but leave the form empty; only the issued
  // handle fills uid and upw.
  EXPECT_EQ(bho().PutAccountInfo(Bstr(u"kim"), Bstr(u"s3cret"), 0), S_OK);
  EXPECT_EQ(bho().PutAccountInfo(Bstr(u"kim"), Bstr(u"s3cret"),
                                 reinterpret_cast<intptr_t>(&controller)),
            S_OK);
  EXPECT_EQ(t_.Value(u"uid"), "");

  EXPECT_EQ(bho().PutAccountInfo(Bstr(u"kim"), Bstr(u"s3cret"), handle), S_OK);
  EXPECT_EQ(t_.Value(u"uid"), "kim");
  EXPECT_EQ(t_.Value(u"upw"), "s3cret");

  // After the page is gone its handle is stale.
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  EXPECT_EQ(bho().controller_handles().Find(handle), nullptr);
  EXPECT_EQ(bho().PutAccountInfo(Bstr(u"lee"), Bstr(u"other"), handle), S_OK);
  EXPECT_EQ(t_.Value(u"uid"), "");
}

TEST_F(VeyLumenoBhoTest, TheLoginPageReachesOnlyTheIconMembers) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  ComPtr<IDispatch> dralobho = PageObject();
  ASSERT_TRUE(dralobho);
  LoginFieldController& controller =
      bho().handlers().begin()->second->controller();
  const intptr_t handle = bho().controller_handles().Issue(&controller);

  // Each refused member returns S_FALSE with no effect: the form stays empty, the skip time stays
  // 0, the object stays initialized and no view opens.
  EXPECT_EQ(Call(dralobho.get(), u"PutAccountInfo",
                 {Variant(u"kim"), Variant(u"pw"), Variant::IntPtr(handle)}),
            S_FALSE);
  EXPECT_EQ(
      Call(dralobho.get(), u"ToastPopupSkipMinute", {Variant(int32_t{1440})}),
      S_FALSE);
  EXPECT_EQ(Call(dralobho.get(), u"Deinitialize", {}), S_FALSE);
  EXPECT_EQ(Call(dralobho.get(), u"Exec", {Variant::IntPtr(0)}), S_FALSE);
  EXPECT_EQ(t_.Value(u"uid"), "");
  EXPECT_EQ(ReadSkipTime(t_.settings), 0u);
  EXPECT_TRUE(bho().initialized());
  EXPECT_EQ(bho().web_view()->main_view(), nullptr);

  // The icon's own calls work.
  EXPECT_EQ(Call(dralobho.get(), u"StartClient", {Variant::MakeNull()}), S_OK);
  EXPECT_NE(bho().web_view()->main_view(), nullptr);
}

TEST_F(VeyLumenoBhoTest, SkipMinuteWritesTheSettingFromTheClock) {
  // This runs without a site. The setting is stored in minutes since the epoch plus the argument;
  // for example, a clock at 6000 seconds gives 100 + 1440 = 1540, and an argument of 0 writes 0.
  EXPECT_EQ(bho().ToastPopupSkipMinute(1440), S_OK);
  const uint32_t now = static_cast<uint32_t>(t_.clock.UnixSeconds() / 60);
  EXPECT_EQ(ReadSkipTime(t_.settings), now + 1440);
  EXPECT_EQ(bho().ToastPopupSkipMinute(0), S_OK);
  EXPECT_EQ(ReadSkipTime(t_.settings), 0u);
}

TEST_F(VeyLumenoBhoTest, CloseIconBarReportsEachPageWithFoundInputs) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  // Drain flushes the queued statistics so that clearing the network's calls afterwards leaves
  // only sends caused by CloseIconBar.
  t_.statistics.Drain();  // event 1 of the icon
  network_.ClearCalls();
  EXPECT_EQ(bho().CloseIconBar(nullptr), S_OK);
  t_.statistics.Drain();
  std::vector<std::string> targets;
  for (const NetworkCall& call : network_.Calls()) {
    if (call.kind == NetworkCall::Kind::kSend) {
      targets.push_back(call.request.url);
    }
  }
  // Exactly one send goes out, for the one page whose inputs were found, and it carries the
  // matched channel code.
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_NE(targets[0].find("channelCode=ZZ01000000&eventType=2&id="),
            std::string::npos)
      << targets[0];
}

TEST_F(VeyLumenoBhoTest, NoStatisticsWhileTheChannelListSwitchesThemOff) {
  // The service's channel-list reply sets log_enable to 0, and the sited object reads it before
  // any page loads.
  network_.SetBody(ToUtf8(t_.ServicePage(kChannelListPath)),
                   "CONFIG,LOG_ENABLE,0\r\n");
  Site();
  ASSERT_EQ(t_.sites.settings().log_enable, 0);
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  ASSERT_TRUE(t_.ById(u"jov_start_button"));
  EXPECT_EQ(bho().CloseIconBar(nullptr), S_OK);
  ASSERT_TRUE(t_.tab.Load(kPanelPage));
  t_.tab.MoveMouse(nullptr, t_.ById(u"email").get());
  t_.Pump();
  t_.statistics.Drain();
  // Neither closing the icon bar nor hovering the panel site's input produces any send while
  // log_enable is 0.
  EXPECT_EQ(network_.CallCount(NetworkCall::Kind::kSend), 0u);
}

TEST_F(VeyLumenoBhoTest, TheObjectGoesAwayAfterItsSiteIsWithdrawn) {
  // The count of live objects must return to its starting value after the site is withdrawn and
  // the last references dropped, so everything created along the way, the web view included, was
  // released.
  const int64_t before = LiveObjectCount();
  {
    MemoryNetwork network;
    auto tab = std::make_unique<SigninTab>(network, "https://s.example.test");
    tab->tab.AddPage(kInlinePage, kLoginForm);
    ASSERT_EQ(tab->bho->SetSite(tab->tab.browser().get()), S_OK);
    ASSERT_TRUE(tab->tab.Load(kInlinePage));
    ASSERT_EQ(tab->bho->StartClient(nullptr), S_OK);
    ASSERT_EQ(tab->bho->SetSite(nullptr), S_OK);
    // Clearing bho before resetting the tab drops the test's own reference first.
    tab->bho = nullptr;
    tab.reset();
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(VeyLumenoBhoTest, ToastOncePerSiteAndTabGoneWhenTheTabIsHidden) {
  Site();
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  ASSERT_NE(bho().toasts().toast(), nullptr);
  Bstr code;
  EXPECT_EQ(bho().GetToastPopupChannelID(&code), S_OK);
  EXPECT_EQ(code.str(), u"ZZ01000000");
  EXPECT_EQ(bho().GetToastPopupSiteUrl(&code), S_OK);
  EXPECT_EQ(code.str(), u"fictional-portal-a.com");
  EXPECT_EQ(bho().GetToastPopupChannelID(nullptr), E_POINTER);

  // The same site again in this tab: the old page's toast goes with its
  // handler, and no second one comes.
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  // Reloading the same site drops the old handler and its toast, and no new toast is offered for a
  // site this tab has already toasted.
  EXPECT_EQ(bho().toasts().toast(), nullptr);
  // Another site does get one; hiding the tab destroys it.
  ASSERT_TRUE(t_.tab.Load(kPanelPage));
  ASSERT_NE(bho().toasts().toast(), nullptr);
  // The window-state change sent here destroys the current toast.
  t_.tab.ChangeWindowState(kWindowStateUserVisible);
  EXPECT_EQ(bho().toasts().toast(), nullptr);
  // Without a toast the getters leave their value alone.
  code = Bstr(u"kept");
  EXPECT_EQ(bho().GetToastPopupCtgCode(&code), S_OK);
  EXPECT_EQ(code.str(), u"kept");
}

TEST_F(VeyLumenoBhoTest, SkipTimeSuppressesToasts) {
  Site();
  // A 60-minute skip time suppresses the toast on the first load.
  ASSERT_EQ(bho().ToastPopupSkipMinute(60), S_OK);
  ASSERT_TRUE(t_.tab.Load(kInlinePage));
  EXPECT_EQ(bho().toasts().toast(), nullptr);
  // Advancing 61 minutes (61 * 60 * 1000 ms) moves past the skip time, and another site is loaded
  // so the once-per-site rule does not hide the result.
  t_.clock.Advance(61 * 60 * 1000);
  ASSERT_TRUE(t_.tab.Load(kPanelPage));
  EXPECT_NE(bho().toasts().toast(), nullptr);
}

TEST_F(VeyLumenoBhoTest, RegisteredForItsTabFromSetSiteToDeinitialize) {
  // The registry is keyed by the tab's view window; the object is entered when sited and removed
  // by Deinitialize, which also clears initialized().
  const WindowId tab = ToWindowId(t_.windows.view());
  EXPECT_FALSE(t_.window_registry.Lookup(tab));
  Site();
  EXPECT_TRUE(
      IsSameObject(t_.window_registry.Lookup(tab).get(), bho().GetUnknown()));
  EXPECT_EQ(bho().Deinitialize(), S_OK);
  EXPECT_FALSE(t_.window_registry.Lookup(tab));
  EXPECT_FALSE(bho().initialized());
}

}  // namespace
}  // namespace corvane
