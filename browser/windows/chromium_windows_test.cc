// The window substrate on a real headless Chromium: model windows with
// hosted browsers shown as Chromium windows that follow the model's
// bounds, visibility and opacity; window.external with the caller's
// origin; NavigateError and WindowClosing of the control; the screen;
// message boxes on the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/com/com_object.h"
#include "browser/devtools/chromium_browser.h"
#include "browser/devtools/event_waiter.h"
#include "browser/devtools/json_read.h"
#include "browser/page/script_call.h"
#include "browser/windows/chromium_window_system.h"
#include "core/text/text_convert.h"
#include "platform/linux/clock/real_clock.h"
#include "platform/linux/clock/real_message_loop.h"
#include "platform/testing/http_server/http_server.h"

namespace corvane {
namespace {

constexpr int64_t kDeadlineMs = 20000;
constexpr char kChromium[] = "/usr/lib/chromium/chromium";

ServerResponse Html(const std::string& body) {
  ServerResponse response;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  response.body = body;
  return response;
}

std::string Text(const Variant& v) {
  const Bstr* text = v.AsBstr();
  return text ? ToUtf8(text->view()) : std::string();
}

// Records the control's events; cancels NavigateError and WindowClosing
// when told to.
class CEventLog : public ComClass<CEventLog, IWebBrowserEvents> {
 public:
  void BeforeNavigate2(IWebBrowser*, const Variant& url, const Bstr&,
                       bool*) override {
    entries.push_back("BN2 " + Text(url));
  }
  void NavigateComplete2(IWebBrowser* browser, const Variant& url) override {
    entries.push_back("NC2 " + Text(url));
    browsers.push_back(ComPtr<IWebBrowser>(browser));
  }
  void DocumentComplete(IWebBrowser* browser, const Variant& url) override {
    entries.push_back("DC " + Text(url));
    browsers.push_back(ComPtr<IWebBrowser>(browser));
  }
  void DownloadComplete() override {}
  void WindowStateChanged(uint32_t, uint32_t) override {}
  void OnQuit() override { entries.push_back("OnQuit"); }
  void NavigateError(IWebBrowser* browser, const Variant& url, const Variant&,
                     int32_t status, bool* cancel) override {
    entries.push_back("NavigateError " + Text(url));
    browsers.push_back(ComPtr<IWebBrowser>(browser));
    statuses.push_back(status);
    if (cancel_errors) *cancel = true;
  }
  void WindowClosing(bool, bool* cancel) override {
    entries.push_back("WindowClosing");
    if (cancel_closing) *cancel = true;
  }

  bool Saw(const std::string& entry) const {
    for (const std::string& e : entries) {
      if (e == entry) return true;
    }
    return false;
  }
  bool SawPrefix(const std::string& prefix) const {
    for (const std::string& e : entries) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::string Dump() const {
    std::string all;
    for (const std::string& e : entries) all += e + "\n";
    return all;
  }

  std::vector<std::string> entries;
  std::vector<ComPtr<IWebBrowser>> browsers;
  std::vector<int32_t> statuses;
  bool cancel_errors = false;
  bool cancel_closing = false;
};

// The add-on's external object as a page sees it: Echo(text) answers
// "echo:" + text for callers of `allowed` and refuses everyone else.
class CExternal : public ComClass<CExternal, IDispatch> {
 public:
  explicit CExternal(std::string allowed) : allowed_(std::move(allowed)) {}
  HRESULT GetIDsOfNames(std::u16string_view name, DISPID* id) override {
    if (name != u"Echo") return DISP_E_UNKNOWNNAME;
    *id = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, uint16_t, std::span<const Variant> args,
                 Variant* result) override {
    const ScriptCaller* caller = CurrentScriptCaller();
    origins.push_back(caller ? caller->origin : "(none)");
    if (!caller || caller->origin != allowed_) return E_ACCESSDENIED;
    if (args.size() != 1 || !args[0].AsBstr()) return DISP_E_BADPARAMCOUNT;
    *result = Variant(u"echo:" + args[0].AsBstr()->str());
    return S_OK;
  }
  std::vector<std::string> origins;

 private:
  std::string allowed_;
};

class ChromiumWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kChromium, X_OK) != 0) {
      GTEST_SKIP() << "Chromium is not installed at " << kChromium;
    }
    ASSERT_TRUE(server_.ok());
    ChromiumOptions options;
    options.binary = kChromium;
    options.host_resolver_rules = "MAP *.test 127.0.0.1";
    std::string error;
    chromium_ = ChromiumBrowser::Start(options, clock_, &error);
    ASSERT_NE(chromium_, nullptr) << error;
    first_tab_ = chromium_->FirstTab(&error);
    ASSERT_NE(first_tab_, nullptr) << error;
    ChromiumWindowSystem::Options window_options;
    window_options.log = &log_;
    window_options.screen = ChromiumDisplay::FromPage(first_tab_);
    desktop_ = std::make_unique<ChromiumWindowSystem>(
        loop_, chromium_->connection(), window_options);
  }

  void TearDown() override {
    desktop_.reset();
    if (chromium_) chromium_->Close();
    loop_.RunPending();
  }

  // Runs the loop until done() or the deadline; done()'s last answer.
  bool PumpUntil(const std::function<bool()>& done) {
    bool expired = false;
    const MessageLoop::DelayedTaskId id =
        loop_.PostDelayedTask(kDeadlineMs, [&] { expired = true; });
    loop_.RunUntil([&] { return expired || done(); });
    loop_.CancelDelayedTask(id);
    return done();
  }

  // A captioned top-level window of the model, hidden.
  Hwnd MakeTopWindow(const Rect& rect) {
    WindowParams params;
    params.class_name = u"TestPopup";
    params.title = u"Popup";
    params.style = WS_POPUP | WS_CAPTION;
    params.rect = rect;
    return desktop_->windows().CreateWindow(std::move(params));
  }

  // A value of the control's page (its top document).
  Json::Value Evaluate(HostedBrowser& control, const std::string& expression) {
    auto* chromium =
        static_cast<ChromiumHostedBrowser&>(control).chromium_window();
    Json::Value params(Json::objectValue);
    params["expression"] = expression;
    params["returnByValue"] = true;
    params["awaitPromise"] = true;
    const DevToolsReply reply =
        chromium->page()->Call("Runtime.evaluate", params);
    return reply.result()["result"]["value"];
  }

  std::unique_ptr<HostedBrowser> MakeControl(Hwnd top) {
    const Rect client = desktop_->windows().GetClientRect(top).value_or(Rect{});
    return desktop_->hosted_browsers().CreateHostedBrowser(top, 1, client);
  }

  RealClock clock_;
  RealMessageLoop loop_{clock_};
  LoopbackHttpServer server_;
  std::ostringstream log_;
  std::unique_ptr<ChromiumBrowser> chromium_;
  std::shared_ptr<DevToolsSession> first_tab_;
  std::unique_ptr<ChromiumWindowSystem> desktop_;
};

TEST_F(ChromiumWindowsTest, ControlShowsItsPageInAWindowThatFollowsTheModel) {
  server_.Serve("/page.html", Html("<title>hosted</title><p>page</p>"));
  WindowManager& windows = desktop_->windows();
  const Hwnd top = MakeTopWindow({50, 60, 450, 360});
  ASSERT_TRUE(top);
  std::unique_ptr<HostedBrowser> control = MakeControl(top);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->browser(), nullptr);
  ChromiumWindow* chromium =
      static_cast<ChromiumHostedBrowser&>(*control).chromium_window();
  ASSERT_NE(chromium, nullptr);
  EXPECT_EQ(windows.GetParent(control->window()), top);

  // Hidden in the model: minimised.
  std::optional<ChromiumWindowBounds> bounds = chromium->QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_TRUE(bounds->minimized);

  auto log = MakeComObject<CEventLog>();
  uint32_t cookie = 0;
  ASSERT_EQ(control->browser()->Advise(log.get(), &cookie), S_OK);
  const std::string url = server_.Url("/page.html");
  ASSERT_EQ(control->browser()->Navigate2(ToWide(url), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log->Saw("DC " + url); }));
  // Top-level events carry the control's browser.
  ASSERT_FALSE(log->browsers.empty());
  EXPECT_TRUE(IsSameObject(log->browsers.back(), control->browser()));
  ComPtr<IHtmlDocument> document;
  EXPECT_EQ(control->browser()->get_Document(&document), S_OK);
  EXPECT_EQ(Evaluate(*control, "document.title").asString(), "hosted");

  // Moved while hidden, then shown: the model's bounds, and the page gets
  // the window's size.
  windows.MoveWindow(top, {40, 50, 460, 380}, false);
  windows.ShowWindow(top, ShowCommand::kShowNoActivate);
  bounds = chromium->QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_FALSE(bounds->minimized);
  EXPECT_EQ(bounds->rect, (Rect{40, 50, 460, 380}));
  EXPECT_EQ(CompactJson(Evaluate(
                *control,
                "new Promise(resolve => {"
                " const fits = () => innerWidth === 420 &&"
                "  innerHeight === 330 && (resolve('fits'), true);"
                " if (!fits()) addEventListener('resize', fits);"
                " setTimeout(() => resolve([innerWidth, innerHeight]), 5000);"
                "})")),
            "\"fits\"");
  EXPECT_EQ(Evaluate(*control, "document.visibilityState").asString(),
            "visible");

  // Moved and resized with the model window.
  windows.MoveWindow(top, {100, 120, 520, 430}, true);
  bounds = chromium->QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->rect, (Rect{100, 120, 520, 430}));
  // The page gets the model window's whole size: the browser's own parts
  // (a headless window keeps room for a toolbar) come on top of it.
  EXPECT_EQ(CompactJson(Evaluate(
                *control,
                "new Promise(resolve => {"
                " const fits = () => innerWidth === 420 &&"
                "  innerHeight === 310 && (resolve('fits'), true);"
                " if (!fits()) addEventListener('resize', fits);"
                " setTimeout(() => resolve([innerWidth, innerHeight]), 5000);"
                "})")),
            "\"fits\"");

  // Faded: the page's opacity; opaque again without the layered style.
  windows.SetExStyle(top, windows.GetExStyle(top) | WS_EX_LAYERED);
  windows.SetLayeredAttributes(top, 0, 51, LWA_ALPHA);
  EXPECT_EQ(
      Evaluate(*control, "document.documentElement.style.opacity").asString(),
      "0.2");
  windows.SetExStyle(top, windows.GetExStyle(top) & ~WS_EX_LAYERED);
  EXPECT_EQ(
      Evaluate(*control, "document.documentElement.style.opacity").asString(),
      "");

  // Hidden again: minimised, and the page knows it.
  windows.ShowWindow(top, ShowCommand::kHide);
  bounds = chromium->QueryBounds();
  ASSERT_TRUE(bounds.has_value());
  EXPECT_TRUE(bounds->minimized);
  EXPECT_EQ(Evaluate(*control, "document.visibilityState").asString(),
            "hidden");

  // The control going closes its window; the add-on gets no OnQuit.
  const std::string session = chromium->page()->session_id();
  EventWaiter detached(chromium_->browser_session(),
                       "Target.detachedFromTarget", clock_);
  control->browser()->Unadvise(cookie);
  control.reset();
  loop_.RunPending();
  EXPECT_FALSE(log->Saw("OnQuit"));
  EXPECT_TRUE(detached.Wait(
      [&](const Json::Value& p) {
        return p["sessionId"].asString() == session;
      },
      kDeadlineMs));
  EXPECT_TRUE(windows.IsWindow(top));
}

TEST_F(ChromiumWindowsTest, PageReachesTheExternalObjectWithItsOrigin) {
  // The page calls at once, from its first script (before the control has
  // published the object), and again from its load handler.
  server_.Serve("/view.html",
                Html("<script>window.early = window.external.Echo('a');"
                     "window.onload = () => { window.late ="
                     " window.external.Echo('b'); };</script><p>view</p>"));
  const Hwnd top = MakeTopWindow({0, 0, 300, 200});
  std::unique_ptr<HostedBrowser> control = MakeControl(top);
  ASSERT_NE(control, nullptr);
  const std::string own_origin = server_.BaseUrl();
  auto external = MakeComObject<CExternal>(own_origin);
  ASSERT_EQ(control->SetExternalDispatch(ComPtr<IDispatch>(external.get())),
            S_OK);
  auto log = MakeComObject<CEventLog>();
  uint32_t cookie = 0;
  ASSERT_EQ(control->browser()->Advise(log.get(), &cookie), S_OK);

  const std::string url = server_.Url("/view.html");
  ASSERT_EQ(control->browser()->Navigate2(ToWide(url), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return external->origins.size() >= 2; }))
      << log->Dump();
  EXPECT_EQ(external->origins[0], own_origin);
  EXPECT_EQ(external->origins[1], own_origin);
  // The page's promises settle while the loop runs.
  Json::Value answers;
  ASSERT_TRUE(PumpUntil([&] {
    answers = Evaluate(*control, "Promise.all([window.early, window.late])");
    return answers.isArray();
  }));
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].asString(), "echo:a");
  EXPECT_EQ(answers[1].asString(), "echo:b");

  // Another origin in the same control: its calls carry its own origin,
  // and the object refuses them; the page sees a rejected promise.
  const std::string other =
      "http://other.test:" + std::to_string(server_.port()) + "/view.html";
  const size_t calls = external->origins.size();
  ASSERT_EQ(control->browser()->Navigate2(ToWide(other), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return external->origins.size() >= calls + 2; }));
  EXPECT_EQ(external->origins[calls],
            "http://other.test:" + std::to_string(server_.port()));
  Json::Value refused;
  ASSERT_TRUE(PumpUntil([&] {
    refused = Evaluate(*control,
                       "window.early.then(() => 'resolved', () => 'rejected')");
    return refused.isString();
  }));
  EXPECT_EQ(refused.asString(), "rejected");
  control->browser()->Unadvise(cookie);
}

TEST_F(ChromiumWindowsTest, UnreachablePageIsANavigateErrorOfTheControl) {
  // A loopback port nobody listens on.
  int unused_port = 0;
  {
    LoopbackHttpServer closed;
    ASSERT_TRUE(closed.ok());
    unused_port = closed.port();
  }
  const Hwnd top = MakeTopWindow({0, 0, 300, 200});
  std::unique_ptr<HostedBrowser> control = MakeControl(top);
  ASSERT_NE(control, nullptr);
  auto log = MakeComObject<CEventLog>();
  log->cancel_errors = true;
  uint32_t cookie = 0;
  ASSERT_EQ(control->browser()->Advise(log.get(), &cookie), S_OK);

  const std::string url =
      "http://127.0.0.1:" + std::to_string(unused_port) + "/gone.html";
  // The navigation started: the failure comes as the event.
  EXPECT_EQ(control->browser()->Navigate2(ToWide(url), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log->Saw("NavigateError " + url); }))
      << log->Dump();
  EXPECT_TRUE(IsSameObject(log->browsers.back(), control->browser()));
  EXPECT_EQ(log->statuses.back(), CHostedWebBrowser::kNavigateErrorStatus);

  // Cancelled: the error page is not reported as a document. A good page
  // afterwards is.
  server_.Serve("/ok.html", Html("<p>ok</p>"));
  const std::string ok = server_.Url("/ok.html");
  ASSERT_EQ(control->browser()->Navigate2(ToWide(ok), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log->Saw("DC " + ok); }));
  EXPECT_FALSE(log->SawPrefix("NC2 chrome-error:"));
  EXPECT_FALSE(log->SawPrefix("DC chrome-error:"));
  control->browser()->Unadvise(cookie);
}

// A page the server answered with an HTTP error is a NavigateError with
// the server's status (a control's pages are the service's, and the add-ons
// hide their windows on it); a cancelled one is not reported as a document.
TEST_F(ChromiumWindowsTest, HttpErrorPageIsANavigateErrorWithItsStatus) {
  const Hwnd top = MakeTopWindow({0, 0, 300, 200});
  std::unique_ptr<HostedBrowser> control = MakeControl(top);
  ASSERT_NE(control, nullptr);
  auto log = MakeComObject<CEventLog>();
  log->cancel_errors = true;
  uint32_t cookie = 0;
  ASSERT_EQ(control->browser()->Advise(log.get(), &cookie), S_OK);

  static const struct {
    const char* path;
    int status;
  } kCases[] = {{"/missing.html", 404}, {"/broken.html", 500}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    ServerResponse failing = Html("<p>the server's own error page</p>");
    failing.status = c.status;
    server_.Serve(c.path, failing);
    const std::string url = server_.Url(c.path);
    ASSERT_EQ(control->browser()->Navigate2(ToWide(url), Bstr()), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return log->Saw("NavigateError " + url); }))
        << log->Dump();
    EXPECT_EQ(log->statuses.back(), c.status);
  }
  // A good page is a document, and none of the failed ones was.
  server_.Serve("/fine.html", Html("<p>fine</p>"));
  const std::string fine = server_.Url("/fine.html");
  ASSERT_EQ(control->browser()->Navigate2(ToWide(fine), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log->Saw("DC " + fine); }));
  EXPECT_FALSE(log->Saw("DC " + server_.Url("/missing.html")));
  EXPECT_FALSE(log->Saw("DC " + server_.Url("/broken.html")));
  EXPECT_EQ(log->statuses.size(), 2u);
  control->browser()->Unadvise(cookie);
}

TEST_F(ChromiumWindowsTest, WindowCloseOfThePageAsksTheControl) {
  server_.Serve("/closing.html",
                Html("<button id=b onclick='window.close()'>x</button>"));
  WindowManager& windows = desktop_->windows();
  const Hwnd top = MakeTopWindow({0, 0, 300, 200});
  std::unique_ptr<HostedBrowser> control = MakeControl(top);
  ASSERT_NE(control, nullptr);
  auto log = MakeComObject<CEventLog>();
  uint32_t cookie = 0;
  ASSERT_EQ(control->browser()->Advise(log.get(), &cookie), S_OK);
  const std::string url = server_.Url("/closing.html");
  ASSERT_EQ(control->browser()->Navigate2(ToWide(url), Bstr()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return log->Saw("DC " + url); }));

  // Cancelled: the window stays.
  log->cancel_closing = true;
  Evaluate(*control, "window.close()");
  ASSERT_TRUE(PumpUntil([&] { return log->Saw("WindowClosing"); }));
  loop_.RunPending();
  EXPECT_TRUE(windows.IsWindow(top));

  // Not cancelled: the model window is asked to close (WM_CLOSE destroys
  // a plain window), and its Chromium window goes with it.
  log->cancel_closing = false;
  log->entries.clear();
  Evaluate(*control, "document.getElementById('b').click()");
  ASSERT_TRUE(PumpUntil([&] { return !windows.IsWindow(top); }));
  EXPECT_TRUE(log->Saw("WindowClosing"));
  EXPECT_TRUE(static_cast<ChromiumHostedBrowser&>(*control)
                  .chromium_window()
                  ->closed());
  control->browser()->Unadvise(cookie);
}

TEST_F(ChromiumWindowsTest, ScreenAndMessageBoxesOfTheHost) {
  // The screen Chromium's pages see is the one monitor.
  Json::Value params(Json::objectValue);
  params["expression"] = "[screen.width, screen.height]";
  params["returnByValue"] = true;
  const DevToolsReply reply = first_tab_->Call("Runtime.evaluate", params);
  ASSERT_TRUE(reply.ok());
  const Json::Value& size = reply.result()["result"]["value"];
  Display& display = desktop_->display();
  EXPECT_EQ(display.PrimaryScreenSize(),
            (Size{size[0].asInt(), size[1].asInt()}));
  EXPECT_FALSE(display.DesktopWorkArea().IsEmpty());
  EXPECT_EQ(display.MonitorFromPoint({0, 0}), ChromiumDisplay::kMonitor);

  // Headless: the box is logged with its caption and text and answered
  // with its default button.
  MessageBoxRequest box;
  box.caption = u"간편 로그인";
  box.text = u"페이지를 열 수 없습니다.";
  box.buttons = MessageBoxButtons::kYesNo;
  EXPECT_EQ(desktop_->message_boxes().Show(box), IDYES);
  EXPECT_EQ(log_.str(),
            "message box \"간편 로그인\": 페이지를 열 수 없습니다. [Yes/No] "
            "-> Yes\n");
}

TEST_F(ChromiumWindowsTest, WithAScreenAMessageBoxIsADialogWindow) {
  ChromiumWindowSystem::Options options;
  options.log = &log_;
  options.screen = ChromiumDisplay::FromPage(first_tab_);
  options.headless = false;
  ChromiumWindowSystem desktop(loop_, chromium_->connection(), options);

  MessageBoxRequest box;
  box.caption = u"확인";
  box.text = u"계속할까요? <yes>";
  box.buttons = MessageBoxButtons::kYesNoCancel;
  // While the box runs its modal loop, the user presses "No" in its
  // window once the dialog page is there.
  std::string page_text;
  // Looks for the dialog's page on each turn of the loop until it is
  // there; at the deadline it closes it instead (the box then answers as
  // dismissed, and the test fails without hanging).
  const int64_t deadline = clock_.NowMs() + kDeadlineMs;
  std::function<void()> press = [&] {
    Json::Value none(Json::objectValue);
    const DevToolsReply targets =
        chromium_->browser_session()->Call("Target.getTargets", none);
    for (const Json::Value& info : targets.result()["targetInfos"]) {
      if (info["url"].asString().rfind("data:text/html", 0) != 0) continue;
      auto page =
          chromium_->connection().FindTarget(info["targetId"].asString());
      if (!page) continue;
      Json::Value params(Json::objectValue);
      params["expression"] =
          "new Promise(r => document.readyState === 'loading'"
          " ? addEventListener('DOMContentLoaded', r) : r())"
          ".then(() => { const text = document.body.innerText;"
          " document.getElementById('b7').click(); return text; })";
      params["returnByValue"] = true;
      params["awaitPromise"] = true;
      page_text = page->Call("Runtime.evaluate", params)
                      .result()["result"]["value"]
                      .asString();
      return;
    }
    if (clock_.NowMs() < deadline) {
      loop_.PostTask(press);
      return;
    }
    for (const Json::Value& info : targets.result()["targetInfos"]) {
      if (info["url"].asString().rfind("about:blank#corvane-window", 0) == 0) {
        Json::Value close(Json::objectValue);
        close["targetId"] = info["targetId"];
        chromium_->browser_session()->Call("Target.closeTarget", close);
      }
    }
  };
  loop_.PostTask(press);
  EXPECT_EQ(desktop.message_boxes().Show(box), IDNO);
  EXPECT_NE(page_text.find("계속할까요? <yes>"), std::string::npos)
      << page_text;
  EXPECT_NE(page_text.find("Cancel"), std::string::npos);
  EXPECT_EQ(log_.str(),
            "message box \"확인\": 계속할까요? <yes> [Yes/No/Cancel] -> No\n");
}

}  // namespace
}  // namespace corvane
