// The road of one login page of the sign-in add-on, with the service on a
// real loopback HTTP server reached through the libcurl network (channel
// list, statistics): navigation → site row → login inputs found → start
// icon at its anchor and position (or the floating panel shown on hover
// and clicked) → Exec → web view with the row's channel and category codes
// → the view page's calls (InitCrypto, PutAuthInfo with the account
// encrypted under the channel key, NotifyDone(0)) → both inputs filled and
// the form submitted by the row's means. Then a page off the service host
// calling every member, with no effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/test_keys.h"
#include "core/text/text_convert.h"
#include "platform/linux/curl_network/curl_network.h"
#include "platform/memory/page/memory_element.h"
#include "platform/testing/http_server/http_server.h"
#include "service/service_crypto.h"
#include "signin/account_fill_test_support.h"
#include "signin/signin_settings.h"
#include "signin/vey_lumeno_bho_test_support.h"

namespace corvane {
namespace {

using vey_test::SigninTab;

ServerResponse Reply(int status, std::string body) {
  ServerResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// Four rows that submit by clicking a control, one per kind of submitAttr
// (flags 0x201: large icon, submit by control), and the toast delay.
constexpr char kChannelList[] =
    "CONFIG,TP_DELAY,0\r\n"
    "ZZ61000000,fictional-submit-id.com,61,513,65535,65535,userid,userpw,"
    "id,btnlogin\r\n"
    "ZZ62000000,fictional-submit-class.com,62,513,65535,65535,userid,userpw,"
    "class,login-btn\r\n"
    "ZZ63000000,fictional-submit-onclick.com,63,513,65535,65535,userid,"
    "userpw,onclick,doLogin\r\n"
    "ZZ64000000,fictional-submit-attr.com,64,513,65535,65535,userid,userpw,"
    "data-act,signin\r\n";

// Every login page: the id input inside a paragraph of the form, then the
// password input, controls of each kind the submit rows look for, and a
// plain submit button last.
constexpr char kLoginPage[] =
    "<html><body><form id=f action=/signin>"
    "<p id=idwrap><input type=text name=userid id=uid></p>"
    "<input type=password name=userpw id=upw>"
    "<span id=btnlogin>a</span><span id=by_class class=login-btn>b</span>"
    "<span id=by_onclick onclick='doLogin()'>c</span>"
    "<span id=by_attr data-act=signin>d</span>"
    "<input type=submit id=go value=go></form>"
    "<p id=elsewhere>x</p></body></html>";

enum class Opens { kIcon, kPanel };
enum class Submits { kEnterChar, kEnterKeyDown, kControl, kNothing };

struct RoadCase {
  const char* name;
  const char16_t* page;
  const char16_t* channel;
  const char16_t* ctg;
  Opens opens;
  bool keystroke_mode;
  Submits submits;
  // Inline icon: the id of the element that receives it, and its place.
  const char* icon_parent;
  int icon_left;
  int icon_top;
  // Submit by control: the control clicked.
  const char* clicked;
};

const RoadCase kRoads[] = {
    // Portal A: 0x11, icon before the id input's parent, offsets 60, 42.
    {"enter as character", u"https://www.fictional-portal-a.com/login",
     u"ZZ01000000", u"2", Opens::kIcon, false, Submits::kEnterChar, "f", 60, 42,
     ""},
    // Open market 1: 0x401, offsets 65, 19.
    {"enter as key-down", u"https://www.fictional-market-1.co.kr/login",
     u"ZZ05000000", u"6", Opens::kIcon, false, Submits::kEnterKeyDown, "idwrap",
     65, 19, ""},
    // Department-store mall 1: 0x804, floating panel, keystroke mode.
    {"keystroke mode", u"https://www.fictional-deptmall-1.com/login",
     u"ZZ18000000", u"19", Opens::kPanel, true, Submits::kEnterChar, "", 0, 0,
     ""},
    // Search portal: 0x1004, floating panel, no submit.
    {"no submit", u"https://www.fictional-search.net/login", u"ZZ04000000",
     u"5", Opens::kPanel, false, Submits::kNothing, "", 0, 0, ""},
    // The channel list's rows; an unsized id input counts as 206 x 36:
    // left 206 - 61, top 36 - 6.
    {"submit control by id", u"https://www.fictional-submit-id.com/login",
     u"ZZ61000000", u"61", Opens::kIcon, false, Submits::kControl, "idwrap",
     145, 30, "btnlogin"},
    {"submit control by class", u"https://www.fictional-submit-class.com/login",
     u"ZZ62000000", u"62", Opens::kIcon, false, Submits::kControl, "idwrap",
     145, 30, "by_class"},
    {"submit control by onclick",
     u"https://www.fictional-submit-onclick.com/login", u"ZZ63000000", u"63",
     Opens::kIcon, false, Submits::kControl, "idwrap", 145, 30, "by_onclick"},
    {"submit control by attribute",
     u"https://www.fictional-submit-attr.com/login", u"ZZ64000000", u"64",
     Opens::kIcon, false, Submits::kControl, "idwrap", 145, 30, "by_attr"},
};

class SignInRoadTest : public ::testing::Test {
 protected:
  SignInRoadTest() {
    server_.Serve("/resources/veyclient/data/channel.lst",
                  Reply(200, kChannelList));
    server_.Serve("/client/stat.json", Reply(200, "{}"));
    for (const RoadCase& c : kRoads) t_.tab.AddPage(c.page, kLoginPage);
  }

  CVeyLumenoBho& bho() { return *t_.bho; }
  MemoryPage& Page() { return *t_.tab.memory_browser().page(); }

  static HRESULT Call(IDispatch* object, std::u16string_view name,
                      std::vector<Variant> args, Variant* result = nullptr) {
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(name, &id); Failed(hr)) return hr;
    Variant ignored;
    return object->Invoke(id, DISPATCH_METHOD, args,
                          result ? result : &ignored);
  }
  static std::string Text(const Variant& v) {
    const Bstr* b = v.AsBstr();
    return b ? ToUtf8(b->view()) : "<none>";
  }
  // The login page's "dralobho", as its script reaches it.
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
  // The view page's window.external once its page has loaded.
  ComPtr<IDispatch> LoadedViewExternal() {
    TabDriver* control = t_.LastControl();
    if (!control || !control->CompleteNavigation()) return nullptr;
    return t_.browsers.created().back()->External();
  }
  static std::string EncryptAsService(const std::string& seed,
                                      const std::string& plain) {
    ChannelKey key;
    EXPECT_TRUE(UnwrapSeed(TestKeySet(0).service_private_key_der, seed, &key));
    std::string cipher;
    EXPECT_TRUE(ChannelEncrypt(key, plain, &cipher));
    return cipher;
  }
  // The view page's side of the sign-in: identity, crypto, the account
  // encrypted under the channel key, NotifyDone(0).
  void PlayViewPage(IDispatch* view, const RoadCase& c) {
    Variant r;
    EXPECT_EQ(Call(view, u"GetClientId", {}, &r), S_OK);
    EXPECT_EQ(Text(r).size(), 36u);
    EXPECT_EQ(Call(view, u"GetCtgCode", {}, &r), S_OK);
    EXPECT_EQ(Text(r), ToUtf8(c.ctg));
    EXPECT_EQ(Call(view, u"GetPopupOpenType", {}, &r), S_OK);
    EXPECT_EQ(r.AsI4(), kOpenTypeIcon);
    ASSERT_EQ(Call(view, u"InitCrypto", {}, &r), S_OK);
    const std::string seed = Text(r);
    const std::string auth = EncryptAsService(seed, "hong.gildong") + ";" +
                             EncryptAsService(seed, "pa55-word!") + ";AUTH7";
    ASSERT_EQ(Call(view, u"PutAuthInfo", {Variant(ToWide(auth))}, &r), S_OK);
    EXPECT_EQ(Text(r), "AUTH7");
    ASSERT_EQ(Call(view, u"NotifyDone", {Variant(0)}), S_OK);
  }

  // Shows the floating panel over the id input and clicks it.
  void HoverAndClickPanel() {
    ComPtr<IHtmlElement> id_input = t_.ById(u"uid");
    ElementGeometry geometry;
    geometry.offset_width = 200;
    geometry.offset_height = 30;
    geometry.client_rect = {10, 10, 210, 40};
    static_cast<CMemoryElement*>(id_input.get())->SetGeometry(geometry);
    t_.tab.MoveMouse(nullptr, id_input.get(), {20, 20, 520, 420, 10, 10});
    t_.Pump();
    CFloatingPanel* panel = bho().floating_panel();
    ASSERT_NE(panel, nullptr);
    t_.clock.Advance(kPanelTimerDelayMs);
    ASSERT_TRUE(t_.wm.IsWindowVisible(panel->hwnd()));
    // x = 520 - 10 + (200 - 148 + 95), y = 420 - 10 + (30 - 6)
    const Rect rect = t_.wm.GetWindowRect(panel->hwnd()).value_or(Rect{});
    EXPECT_EQ(rect.origin(), (Point{657, 434}));
    const Point on_panel{rect.left + 20, rect.top + 10};
    for (MessageId message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
      t_.desktop.input_state().SetCursorPos(on_panel);
      t_.wm.PostMouse(panel->hwnd(), message, on_panel);
      t_.Pump();
    }
    EXPECT_FALSE(t_.wm.IsWindowVisible(panel->hwnd()));
  }

  // Requests of the statistics path, as "channelCode eventType".
  std::vector<std::string> StatisticsEvents() {
    t_.statistics.Drain();
    std::vector<std::string> events;
    for (const ServerRequest& request : server_.Requests()) {
      if (request.path != "/client/stat.json") continue;
      const size_t code = request.query.find("channelCode=");
      const size_t event = request.query.find("&eventType=");
      if (code == std::string::npos || event == std::string::npos) continue;
      events.push_back(request.query.substr(code + 12, event - code - 12) +
                       " " + request.query.substr(event + 11, 1));
    }
    std::sort(events.begin(), events.end());
    return events;
  }

  vey_test::TempFolder cache_folder_;
  std::string direct_ = vey_test::DirectLoopback();
  LoopbackHttpServer server_;
  CurlNetwork network_{cache_folder_.path()};
  SigninTab t_{network_, server_.BaseUrl()};
};

TEST_F(SignInRoadTest, EveryWayOfSubmittingFromLoginPageToFilledForm) {
  ASSERT_TRUE(server_.ok());
  ASSERT_EQ(bho().SetSite(t_.tab.browser().get()), S_OK);
  // The channel list reached the table and the settings.
  ASSERT_NE(t_.sites.Find(u"fictional-submit-attr.com"), nullptr);
  EXPECT_EQ(t_.sites.settings().toast_delay_ms, 0);

  for (const RoadCase& c : kRoads) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(t_.tab.Load(c.page));
    ASSERT_EQ(bho().handlers().size(), 1u);
    LoginFieldController& controller =
        bho().handlers().begin()->second->controller();
    ASSERT_TRUE(controller.HasFields());
    ASSERT_NE(controller.entry(), nullptr);
    EXPECT_EQ(controller.entry()->channel_code, c.channel);

    auto log = MakeComObject<PageEventLog>();
    log->Attach(t_.Document().get(), {u"click", u"keydown", u"keypress"});
    switch (c.opens) {
      case Opens::kIcon: {
        ComPtr<IHtmlElement> icon = t_.ById(u"jov_start_button");
        ASSERT_TRUE(icon);
        ComPtr<IHtmlElement> parent;
        icon->get_parentElement(&parent);
        Bstr parent_id;
        if (parent) parent->get_id(&parent_id);
        EXPECT_EQ(ToUtf8(parent_id.view()), c.icon_parent);
        ComPtr<IHtmlStyle> style;
        ASSERT_EQ(icon->get_style(&style), S_OK);
        double left = 0, top = 0;
        style->get_posLeft(&left);
        style->get_posTop(&top);
        EXPECT_EQ(static_cast<int>(left), c.icon_left);
        EXPECT_EQ(static_cast<int>(top), c.icon_top);
        // The start image's click: its script calls StartClient.
        ComPtr<IDispatch> dralobho = PageObject();
        ASSERT_TRUE(dralobho);
        ASSERT_EQ(Call(dralobho.get(), u"StartClient",
                       {Variant(ComPtr<IDispatch>())}),
                  S_OK);
        break;
      }
      case Opens::kPanel:
        EXPECT_FALSE(t_.ById(u"jov_start_button"));
        HoverAndClickPanel();
        break;
    }

    CWebViewContainer* container = bho().web_view();
    ASSERT_NE(container->main_view(), nullptr);
    EXPECT_EQ(container->channel_code(), c.channel);
    EXPECT_EQ(bho().controller_handles().Find(container->param()), &controller);
    ComPtr<IDispatch> view = LoadedViewExternal();
    ASSERT_TRUE(view);
    log->Take();
    const size_t submissions = Page().submissions().size();
    PlayViewPage(view.get(), c);
    t_.Pump();
    EXPECT_EQ(container->main_view(), nullptr);
    if (c.keystroke_mode) {
      // Set once, then typed spaces (the key-down's translated one and
      // the posted one); the ticks finish it 50 ms apart.
      EXPECT_EQ(t_.Value(u"uid"), "hong.gildong  ");
      for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(Page().submissions().size(), submissions);
        t_.clock.Advance(50);
        t_.Pump();
      }
    }
    EXPECT_EQ(t_.Value(u"uid"), "hong.gildong");
    EXPECT_EQ(t_.Value(u"upw"), "pa55-word!");

    const std::string events = log->Take();
    switch (c.submits) {
      case Submits::kEnterChar:
        EXPECT_NE(events.find("keypress:upw:13"), std::string::npos) << events;
        EXPECT_EQ(Page().submissions().size(), submissions + 1);
        break;
      case Submits::kEnterKeyDown:
        // The key-down's character follows it, as a person's Enter does.
        EXPECT_NE(events.find("keydown:upw:13 keypress:upw:13"),
                  std::string::npos)
            << events;
        EXPECT_EQ(Page().submissions().size(), submissions + 1);
        break;
      case Submits::kControl:
        EXPECT_NE(events.find(std::string("click:") + c.clicked),
                  std::string::npos)
            << events;
        EXPECT_EQ(events.find(":13"), std::string::npos) << events;
        break;
      case Submits::kNothing:
        EXPECT_EQ(events.find(":13"), std::string::npos) << events;
        EXPECT_EQ(Page().submissions().size(), submissions);
        break;
    }
  }

  // Event 1 for every inserted icon, event 3 for every panel site.
  std::vector<std::string> expected;
  for (const RoadCase& c : kRoads) {
    expected.push_back(ToUtf8(c.channel) +
                       (c.opens == Opens::kIcon ? " 1" : " 3"));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(StatisticsEvents(), expected);
}

TEST_F(SignInRoadTest, APageOffTheServiceHostCallingEveryMemberChangesNothing) {
  ASSERT_TRUE(server_.ok());
  ASSERT_EQ(bho().SetSite(t_.tab.browser().get()), S_OK);
  const RoadCase& c = kRoads[0];
  ASSERT_TRUE(t_.tab.Load(c.page));
  ComPtr<IDispatch> dralobho = PageObject();
  ASSERT_TRUE(dralobho);
  ASSERT_NE(bho().toasts().toast(), nullptr);
  LoginFieldController& controller =
      bho().handlers().begin()->second->controller();
  const intptr_t handle = bho().controller_handles().Issue(&controller);
  const Variant doc(ComPtr<IDispatch>{});

  const struct {
    const char16_t* name;
    std::vector<Variant> args;
  } kCalls[] = {
      {u"Deinitialize", {}},
      {u"Exec", {Variant::IntPtr(handle)}},
      {u"Exec", {Variant::IntPtr(0)}},
      {u"PutAccountInfo",
       {Variant(u"mallory"), Variant(u"stolen"), Variant::IntPtr(handle)}},
      {u"GetPopupOpenType", {}},
      {u"GetToastPopupChannelID", {}},
      {u"GetToastPopupSiteUrl", {}},
      {u"GetToastPopupCtgCode", {}},
      {u"ToastPopupWindow", {Variant(u"fictional-market-1.co.kr")}},
      {u"ToastPopupDisplayTime", {Variant(int32_t{0})}},
      {u"ToastPopupSkipMinute", {Variant(int32_t{525600})}},
      {u"ToastPopupStartClient", {doc}},
      {u"ToastPopupResizeWindow", {Variant(1), Variant(1)}},
      {u"DocumentEventHandlerClose", {doc}},
      {u"ToastPopupClose", {}},
  };
  for (const auto& call : kCalls) {
    Variant result(u"untouched");
    EXPECT_EQ(Call(dralobho.get(), call.name, call.args, &result), S_FALSE)
        << ToUtf8(call.name);
    EXPECT_TRUE(result.is_empty()) << ToUtf8(call.name);
  }
  t_.Pump();
  EXPECT_TRUE(bho().initialized());
  EXPECT_EQ(bho().web_view()->main_view(), nullptr);
  EXPECT_EQ(t_.Value(u"uid"), "");
  EXPECT_EQ(ReadSkipTime(t_.settings), 0u);
  EXPECT_NE(bho().toasts().toast(), nullptr);
  EXPECT_EQ(bho().open_type(), kOpenTypeIcon);
  EXPECT_TRUE(t_.desktop.boxes().shown().empty());

  // The view's external answers its own page only: once the view shows a
  // page elsewhere, the account cannot be handed over through it.
  ASSERT_EQ(Call(dralobho.get(), u"StartClient", {doc}), S_OK);
  ComPtr<IDispatch> view = LoadedViewExternal();
  ASSERT_TRUE(view);
  Variant seed;
  ASSERT_EQ(Call(view.get(), u"InitCrypto", {}, &seed), S_OK);
  const std::string auth = EncryptAsService(Text(seed), "mallory") + ";" +
                           EncryptAsService(Text(seed), "stolen") + ";X";
  TabDriver* control = t_.LastControl();
  control->AddPage(u"https://lure.example.test/view.html",
                   "<html><body>lure</body></html>");
  ASSERT_TRUE(control->Load(u"https://lure.example.test/view.html"));
  EXPECT_EQ(Call(view.get(), u"PutAuthInfo", {Variant(ToWide(auth))}), S_FALSE);
  EXPECT_EQ(Call(view.get(), u"NotifyDone", {Variant(0)}), S_FALSE);
  t_.Pump();
  EXPECT_EQ(t_.Value(u"uid"), "");
  EXPECT_EQ(t_.Value(u"upw"), "");
}

}  // namespace
}  // namespace corvane
