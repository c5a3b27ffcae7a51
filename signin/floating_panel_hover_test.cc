// The start icon bar and the floating panel behind the sign-in document
// handler: a page of an inline row gets its block and an origin-bound
// script object; on a floating-panel row the panel follows the mouse over
// the login inputs, hides when the mouse leaves them, and its click opens
// the service for the page's controller.

#include <memory>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "gtest/gtest.h"
#include "platform/memory/clock/virtual_clock.h"
#include "platform/memory/clock/virtual_message_loop.h"
#include "platform/memory/network/memory_network.h"
#include "platform/memory/page/memory_element.h"
#include "platform/memory/settings_store/memory_settings_store.h"
#include "platform/memory/uuid_source/fake_uuid_source.h"
#include "platform/testing/page/tab_driver.h"
#include "platform/window_model/memory_window_system.h"
#include "signin/controller_handles.h"
#include "signin/floating_panel.h"
#include "signin/floating_panel_test_support.h"
#include "signin/signin_document_handler.h"
#include "signin/start_icon_bar.h"

namespace corvane {
namespace {

using panel_test::ExecRecordingAddon;

constexpr char16_t kPanelPage[] = u"https://www.hover-panel.com/login";
constexpr char16_t kInlinePage[] = u"https://www.hover-inline.com/login";
constexpr char16_t kOtherPanelPage[] = u"https://www.hover-panel-2.com/";

constexpr char kLoginHtml[] = R"(<html><body>
<form id='f'><input type='text' id='userid' name='userid'>
<input type='password' id='passwd' name='passwd'></form>
<p id='elsewhere'>text</p>
</body></html>)";

// Boxes of the inputs in the view, and their offsets.
constexpr ElementGeometry kIdGeometry{100, 50, 150, 41, {100, 50, 250, 91},
                                      0,   0,  0};
constexpr ElementGeometry kPwGeometry{100, 100, 150, 41, {100, 100, 250, 141},
                                      0,   0,   0};

// What the add-on object gives its document handlers: the real icon,
// script object, panel and statistics.
class PanelHost : public SigninPageHost {
 public:
  PanelHost(ComPtr<IVeyLumenoBho> addon, const ServiceContext& service,
            CFloatingPanel& panel, UsageStatistics& statistics)
      : addon_(std::move(addon)),
        service_(service),
        panel_(panel),
        statistics_(statistics) {}

  void ExposeScriptObject(IHtmlDocument* document) override {
    corvane::ExposeScriptObject(document, addon_, service_);
  }
  void ShowStartIcon(IHtmlDocument* document,
                     LoginFieldController& controller) override {
    InsertStartIcon(document, controller, &statistics_);
  }
  int32_t PanelWidth() override { return panel_.Width(); }
  void ShowPanel(LoginFieldController& controller, Point at) override {
    panel_.Show(handles.Issue(&controller), at);
  }
  void HidePanel() override { panel_.Hide(); }
  bool UsageEnabled() override { return statistics_.enabled(); }
  void ReportPanelShown(std::u16string_view channel_code) override {
    statistics_.Report(channel_code, UsageEvent::kPanelShown);
  }
  HRESULT RequestToast(const SiteEntry*, std::u16string_view) override {
    return S_FALSE;
  }

  ControllerHandles handles;

 private:
  ComPtr<IVeyLumenoBho> addon_;
  const ServiceContext& service_;
  CFloatingPanel& panel_;
  UsageStatistics& statistics_;
};

class PanelHoverTest : public ::testing::Test {
 protected:
  PanelHoverTest() {
    SiteEntry panel_row;
    panel_row.channel_code = u"ZZ81000000";
    panel_row.url_key = u"hover-panel.com";
    panel_row.ctg_code = u"8";
    panel_row.flags = kSiteFlagFloatingPanel;
    table_.Insert(panel_row);
    panel_row.channel_code = u"ZZ82000000";
    panel_row.url_key = u"hover-panel-2.com";
    table_.Insert(panel_row);
    SiteEntry inline_row;
    inline_row.channel_code = u"ZZ83000000";
    inline_row.url_key = u"hover-inline.com";
    inline_row.ctg_code = u"8";
    inline_row.flags = kSiteFlagLargeIconLinkClose;
    table_.Insert(inline_row);

    WindowParams tab;
    tab.style = WS_POPUP | WS_VISIBLE;
    tab.rect = {0, 0, 1024, 768};
    tab_ = desktop_.windows().CreateWindow(std::move(tab));
    EXPECT_TRUE(panel_.Create(tab_));
    desktop_.input_state().SetCursorPos({900, 700});
    for (const char16_t* url : {kPanelPage, kInlinePage, kOtherPanelPage}) {
      driver_.AddPage(url, kLoginHtml);
    }
  }
  ~PanelHoverTest() override {
    for (auto& handler : handlers_) handler->Detach();
  }

  // Loads url and attaches a handler to its document, as the add-on
  // object does, then runs the page step.
  vey::CDocumentEventHandler& Open(const char16_t* url) {
    EXPECT_TRUE(driver_.Load(url));
    driver_.browser()->get_Document(&document_);
    SetGeometry(u"userid", kIdGeometry);
    SetGeometry(u"passwd", kPwGeometry);
    auto handler = MakeComObject<vey::CDocumentEventHandler>(table_);
    handler->Attach(ComPtr<IVeyLumenoBho>(addon_.get()), &host_,
                    document_.get());
    EXPECT_EQ(handler->MatchPage(), 1);
    EXPECT_TRUE(handler->PageStep());
    handlers_.push_back(handler);
    return *handler;
  }

  ComPtr<IHtmlElement> ById(std::u16string_view id) {
    ComPtr<IHtmlElement> element;
    document_->getElementById(id, &element);
    return element;
  }
  void SetGeometry(std::u16string_view id, const ElementGeometry& geometry) {
    static_cast<CMemoryElement*>(ById(id).get())->SetGeometry(geometry);
  }
  // The mouse goes from one element to another at view point (x, y); the
  // screen is the view moved by (400, 300).
  void MoveMouse(std::u16string_view from, std::u16string_view to, int32_t x,
                 int32_t y) {
    MousePosition position;
    position.client_x = x;
    position.client_y = y;
    position.screen_x = x + 400;
    position.screen_y = y + 300;
    position.offset_x = 10;
    position.offset_y = 12;
    driver_.MoveMouse(from.empty() ? nullptr : ById(from).get(),
                      to.empty() ? nullptr : ById(to).get(), position);
    PumpMessages(loop_);
  }
  bool PanelVisible() {
    return desktop_.windows().IsWindowVisible(panel_.hwnd());
  }
  Point PanelOrigin() {
    return desktop_.windows().GetWindowRect(panel_.hwnd())->origin();
  }
  void ClickPanel() {
    const Point on = PanelOrigin();
    const Point inside{on.x + 20, on.y + 10};
    desktop_.input_state().SetCursorPos(inside);
    for (MessageId message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
      desktop_.memory_windows().PostMouse(panel_.hwnd(), message, inside);
      PumpMessages(loop_);
    }
  }
  std::vector<std::string> Reports() {
    statistics_.Drain();
    std::vector<std::string> urls;
    for (const NetworkCall& call : network_.Calls()) {
      if (call.kind == NetworkCall::Kind::kSend) {
        urls.push_back(call.request.url);
      }
    }
    return urls;
  }

  VirtualClock clock_;
  VirtualMessageLoop loop_{clock_};
  MemoryWindowSystem desktop_{loop_};
  Hwnd tab_;
  SiteTable table_;
  TabDriver driver_{loop_};
  ComPtr<IHtmlDocument> document_;

  MemoryNetwork network_;
  ServiceContext service_{network_, clock_, "https://service.example.test", "",
                          ""};
  MemorySettingsStore store_;
  FakeUuidSource uuids_;
  SigninSettings settings_;
  UsageStatistics statistics_{service_, store_, uuids_, settings_};

  ComPtr<ExecRecordingAddon> addon_ = MakeComObject<ExecRecordingAddon>();
  CFloatingPanel panel_{desktop_, addon_.get()};
  PanelHost host_{ComPtr<IVeyLumenoBho>(addon_.get()), service_, panel_,
                  statistics_};
  std::vector<ComPtr<vey::CDocumentEventHandler>> handlers_;
};

TEST_F(PanelHoverTest, PanelShownOnHoverHiddenOnLeavingAndClickOpens) {
  vey::CDocumentEventHandler& handler = Open(kPanelPage);
  EXPECT_FALSE(ById(kStartIconBarId)) << "panel rows get no inline block";

  MoveMouse(u"", u"userid", 120, 60);
  EXPECT_FALSE(PanelVisible()) << "shown after the panel's delay";
  clock_.Advance(kPanelTimerDelayMs);
  ASSERT_TRUE(PanelVisible());
  // screen - offset + (input width - panel width + 95), + (height - 6).
  EXPECT_EQ(PanelOrigin(),
            (Point{520 - 10 + (150 - 148 + 95), 360 - 12 + (41 - 6)}));

  // From the id input to the password input: the panel stays.
  MoveMouse(u"userid", u"passwd", 120, 110);
  clock_.Advance(kPanelTimerDelayMs * 3);
  EXPECT_TRUE(PanelVisible());
  EXPECT_EQ(PanelOrigin().y, 410 - 12 + (41 - 6));

  // Off the inputs: hidden after the delay.
  MoveMouse(u"passwd", u"elsewhere", 600, 500);
  EXPECT_TRUE(PanelVisible());
  clock_.Advance(kPanelTimerDelayMs);
  EXPECT_FALSE(PanelVisible());

  // Back on the id input, then a click on the panel opens the service for
  // this page's controller.
  MoveMouse(u"elsewhere", u"userid", 120, 60);
  clock_.Advance(kPanelTimerDelayMs);
  ASSERT_TRUE(PanelVisible());
  ClickPanel();
  ASSERT_EQ(addon_->execs.size(), 1u);
  EXPECT_EQ(host_.handles.Find(addon_->execs[0]), &handler.controller());
  EXPECT_FALSE(PanelVisible());
}

TEST_F(PanelHoverTest, EventThreeOncePerDocumentAndSite) {
  Open(kPanelPage);
  MoveMouse(u"", u"userid", 120, 60);
  MoveMouse(u"userid", u"passwd", 120, 110);
  MoveMouse(u"passwd", u"userid", 120, 60);
  std::vector<std::string> sent = Reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("channelCode=ZZ81000000&eventType=3&"),
            std::string::npos)
      << sent[0];

  // Another site's document in the same tab reports again.
  Open(kOtherPanelPage);
  MoveMouse(u"", u"userid", 120, 60);
  sent = Reports();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].find("channelCode=ZZ82000000&eventType=3&"),
            std::string::npos);
}

TEST_F(PanelHoverTest, InlineRowGetsTheBlockAndAnOriginBoundObject) {
  Open(kInlinePage);
  ASSERT_TRUE(ById(kStartIconBarId));
  const std::vector<std::string> sent = Reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("channelCode=ZZ83000000&eventType=1&"),
            std::string::npos);

  // The page sees a script object, not the add-on object; it may start
  // the client and close the icon, not write settings.
  ComPtr<IHtmlWindow> window;
  document_->get_parentWindow(&window);
  ComPtr<IDispatchEx> expando = window.As<IDispatchEx>();
  ASSERT_TRUE(expando);
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(expando->GetDispID(kVeyScriptObjectName, 0, &id), S_OK);
  Variant value;
  ASSERT_EQ(expando->Invoke(id, DISPATCH_PROPERTYGET, {}, &value), S_OK);
  ComPtr<IDispatch> object = value.AsDispatch();
  ASSERT_TRUE(object);
  EXPECT_FALSE(IsSameObject(object.get(), addon_.get()));

  const Variant document_arg(ComPtr<IDispatch>(nullptr));
  for (const char16_t* name :
       {u"StartClient", u"CloseIconBar", u"ToastPopupSkipMinute"}) {
    DISPID member = DISPID_UNKNOWN;
    ASSERT_EQ(object->GetIDsOfNames(name, &member), S_OK);
    const Variant arg = std::u16string_view(name) == u"ToastPopupSkipMinute"
                            ? Variant::IntPtr(1440)
                            : document_arg;
    object->Invoke(member, DISPATCH_METHOD, std::span<const Variant>(&arg, 1),
                   nullptr);
  }
  EXPECT_EQ(addon_->calls,
            (std::vector<std::string>{"StartClient", "CloseIconBar"}));
}

}  // namespace
}  // namespace corvane
