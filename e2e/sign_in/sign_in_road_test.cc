// The sign-in road on the demo login pages in a real Chromium: the start
// icon next to the login inputs, the service's account page in the web
// view window, the chosen account filled into the page and submitted by
// the means the site's row asks for, and the usage statistics the service
// records on the way. Also the icon's close control, the floating panel's
// hover and its Chromium window's click, a page calling the add-on's
// service-only members, and a web view window the user closes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "browser/devtools/page_commands.h"
#include "e2e/sign_in/sign_in_steps.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"

namespace corvane {
namespace {

// Each page opens in a window of its own: a new tab in the same window
// could land in an add-on's window (the toast's, the web view's), the
// window Chromium last made active.
class SignInRoadTest : public E2eTest {
 protected:
  // Closes the tab at the end of a test, also when an assertion stopped it.
  struct TabCloser {
    std::shared_ptr<HostTab> tab;
    ~TabCloser() {
      if (tab) {
        EXPECT_EQ(harness().CloseTab(tab), "");
      }
    }
  };
  // Waits for the web view window, presses its cancel button and waits
  // until the window is gone; "" or what failed.
  std::string CancelWebView() {
    std::shared_ptr<DevToolsSession> view;
    std::string failed = WaitForWebView(harness(), &view);
    if (failed.empty()) {
      failed = ClickSelector(view, "#cancel", clock(), kE2eTimeoutMs);
    }
    if (failed.empty()) {
      failed = WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                                 kE2eTimeoutMs);
    }
    return failed;
  }
};

TEST_F(SignInRoadTest, EachSubmitMeansFillsAndSubmitsTheChosenAccount) {
  static const struct {
    const char* name;  // also names the screenshots
    const char* host;
    const char* path;
    const char* channel_code;
    const char* id_field;
    const char* pw_field;
    const char* login_id;
    const char* password;
    bool submits;
    bool keystrokes;  // the page counted key presses before the post
  } kCases[] = {
      // Inline icon; Enter submits.
      {"enter", "login.example.com", "/", "ZZ20000001", "user_id", "user_pw",
       "gildong", "demo-pass-1", true, false},
      // The icon inside an anchor element; the submit button is clicked.
      {"submit_control", "gift.example.kr", "/", "ZZ20000003", "gift_id",
       "gift_pw", "gift_gildong", "demo-pass-3", true, false},
      // Keystroke mode: the values go in with space keystrokes over three
      // timer ticks, then Enter.
      {"keystroke", "login.example.com", "/keystroke.html", "ZZ20000004",
       "user_id", "user_pw", "gildong.keys", "demo-pass-4", true, true},
      // Enter posted as a key-down message: the page gets the key press
      // with its character, and submits.
      {"enter_key_down", "login.example.com", "/keydown.html", "ZZ20000006",
       "user_id", "user_pw", "gildong.enter", "demo-pass-6", true, false},
      // No submit: the values are filled and the page stays.
      {"no_submit", "login.example.com", "/nosubmit.html", "ZZ20000005",
       "user_id", "user_pw", "gildong.self", "demo-pass-5", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    TabCloser closer{harness().OpenTab(E2eHarness::DemoUrl(c.host, c.path),
                                       &error, /*new_window=*/true)};
    ASSERT_NE(closer.tab, nullptr) << error;
    const auto page = closer.tab->page_session();

    ASSERT_EQ(WaitForStartIcon(harness(), page), "");
    EXPECT_EQ(WaitForStatEvent(harness(), c.channel_code, "1"), "");
    ASSERT_EQ(SaveScreenshot(page, std::string("sign_in_") + c.name + "_icon",
                             kE2eTimeoutMs),
              "");

    ASSERT_EQ(ClickSelector(page, kStartImage, clock(), kE2eTimeoutMs), "");
    std::shared_ptr<DevToolsSession> view;
    ASSERT_EQ(WaitForWebView(harness(), &view), "");
    // The view page got the site's codes from the add-on and lists the
    // user's account for this site.
    Json::Value shown;
    ASSERT_EQ(Evaluate(view,
                       "[document.getElementById('codes').textContent,"
                       " document.getElementById('accounts').textContent]",
                       &shown, kE2eTimeoutMs),
              "");
    EXPECT_NE(shown[0].asString().find(c.channel_code), std::string::npos)
        << shown[0].asString();
    EXPECT_NE(shown[1].asString().find(c.login_id), std::string::npos)
        << shown[1].asString();
    ASSERT_EQ(SaveScreenshot(view, std::string("sign_in_") + c.name + "_view",
                             kE2eTimeoutMs),
              "");

    // Confirming: PutAuthInfo and NotifyDone(0); the view closes and the
    // page gets the account.
    ASSERT_EQ(ClickSelector(view, "#confirm", clock(), kE2eTimeoutMs), "");
    if (c.submits) {
      std::map<std::string, std::string> posted;
      ASSERT_EQ(WaitForEcho(harness(), page, &posted), "");
      EXPECT_EQ(posted[c.id_field], c.login_id);
      EXPECT_EQ(posted[c.pw_field], c.password);
      if (c.keystrokes) {
        EXPECT_NE(posted["keys_seen"], "0");
      }
    } else {
      // Filled in place; the view is gone once the fill is done, and the
      // page is still the login page with nothing posted.
      ASSERT_EQ(WaitForCondition(
                    page,
                    "document.getElementById(" + JsString(c.id_field) +
                        ").value === " + JsString(c.login_id) +
                        " && document.getElementById(" + JsString(c.pw_field) +
                        ").value === " + JsString(c.password),
                    clock(), kE2eTimeoutMs),
                "");
      EXPECT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                                  kE2eTimeoutMs),
                "");
      Json::Value still;
      ASSERT_EQ(Evaluate(page,
                         "location.pathname + ' ' +"
                         " !!document.getElementById('echo')",
                         &still, kE2eTimeoutMs),
                "");
      EXPECT_EQ(still.asString(), std::string(c.path) + " false");
    }
    ASSERT_EQ(SaveScreenshot(page, std::string("sign_in_") + c.name + "_done",
                             kE2eTimeoutMs),
              "");
    EXPECT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                                kE2eTimeoutMs),
              "");
  }
}

TEST_F(SignInRoadTest, ClosingTheIconReportsItOnce) {
  std::string error;
  TabCloser closer{
      harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"), &error,
                        /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  ASSERT_EQ(WaitForStartIcon(harness(), page), "");
  const size_t before = CountStatEvents(harness(), "ZZ20000001", "2");

  // The close control: CloseIconBar reports event 2, the page hides the
  // block itself.
  ASSERT_EQ(ClickSelector(page, kIconClose, clock(), kE2eTimeoutMs), "");
  EXPECT_EQ(harness().WaitForStat(
                [&](const StatRow&) {
                  return CountStatEvents(harness(), "ZZ20000001", "2") > before;
                },
                kE2eTimeoutMs),
            "");
  Json::Value display;
  ASSERT_EQ(Evaluate(page,
                     "getComputedStyle(document.getElementById("
                     "'jov_start_button')).display",
                     &display, kE2eTimeoutMs),
            "");
  EXPECT_EQ(display.asString(), "none");
}

TEST_F(SignInRoadTest, HoveringAFloatingPanelSiteInputReportsThePanel) {
  std::string error;
  TabCloser closer{harness().OpenTab(
      E2eHarness::DemoUrl("portal.example.co.kr", "/"), &error,
      /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  // A floating-panel site gets no icon in the page.
  Json::Value icon;
  ASSERT_EQ(Evaluate(page, "!!document.getElementById('jov_start_button')",
                     &icon, kE2eTimeoutMs),
            "");
  EXPECT_FALSE(icon.asBool());
  // The login inputs are found once the page has loaded: the toast for
  // the site comes then, and from then on the add-on follows the mouse.
  std::shared_ptr<DevToolsSession> toast =
      WaitForTargetSession(harness().chromium(), kToastPage, TargetKind::kPage,
                           clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(toast, nullptr) << error;
  EXPECT_EQ(WaitForCondition(toast,
                             "document.getElementById('site').textContent"
                             " === 'portal.example.co.kr'",
                             clock(), kE2eTimeoutMs),
            "");

  // The page counts the mouse-overs it sees, in the document, so a wait
  // on the page wakes with each.
  Json::Value ignored;
  ASSERT_EQ(Evaluate(page,
                     "document.addEventListener('mouseover', e => {"
                     " const b = document.body;"
                     " b.dataset.overs = Number(b.dataset.overs || 0) + 1;"
                     " b.dataset.last = e.target.name || e.target.tagName;"
                     "}, true), true",
                     &ignored, kE2eTimeoutMs),
            "");
  // Moves the mouse to the centre of `selector`'s element and waits until
  // the page saw it enter the element called `name`.
  const auto move_to = [&](const std::string& selector,
                           const std::string& name) -> std::string {
    Json::Value box;
    std::string failed = ElementBox(page, selector, &box, kE2eTimeoutMs);
    if (!failed.empty()) return failed;
    Json::Value move(Json::objectValue);
    move["type"] = "mouseMoved";
    move["x"] = box["x"].asDouble() + box["width"].asDouble() / 2;
    move["y"] = box["y"].asDouble() + box["height"].asDouble() / 2;
    const DevToolsReply reply = page->Call("Input.dispatchMouseEvent", move);
    if (!reply.ok()) return reply.error().ToString();
    return WaitForCondition(page,
                            "document.body.dataset.last === " + JsString(name),
                            clock(), kE2eTimeoutMs);
  };

  // The panel is a small Chromium window of its own showing its picture:
  // `panel_is` waits until its page is shown (its picture drawn) or hidden.
  std::shared_ptr<DevToolsSession> panel;
  const auto panel_is = [&](bool visible) -> std::string {
    Json::Value done;
    return Evaluate(
        panel,
        std::string("new Promise(resolve => {"
                    " const img = () => document.querySelector('img');"
                    " const ready = () => document.visibilityState === ") +
            (visible ? "'visible' && !!img() && img().naturalWidth === 148"
                     : "'hidden'") +
            " && (resolve(true), true);"
            " if (ready()) return;"
            " document.addEventListener('visibilitychange', ready);"
            " new MutationObserver(ready).observe(document,"
            "  {subtree: true, attributes: true, childList: true});"
            "})",
        &done, kE2eTimeoutMs);
  };

  // The mouse over the id input (coming from the heading, so the page sees
  // it enter): the panel is shown for the site (event 3), once for the
  // document however often the mouse comes back.
  ASSERT_EQ(move_to("h1", "H1"), "");
  ASSERT_EQ(move_to("input[name=loginId]", "loginId"), "");
  EXPECT_EQ(WaitForStatEvent(harness(), "ZZ20000002", "3"), "");
  panel = WaitForTargetSession(
      harness().chromium(), "-picture-VeyLumenoFloatingPanel",
      TargetKind::kPage, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(panel, nullptr) << error;
  ASSERT_EQ(panel_is(true), "");
  // Off the input the panel hides once its timer ran out. Waiting for that
  // makes the showing the click below meets the next one: a page still
  // visible could be the first showing about to end, whose clicks the
  // add-on rightly drops (its model window is hidden by then).
  ASSERT_EQ(move_to("h1", "H1"), "");
  ASSERT_EQ(panel_is(false), "");
  ASSERT_EQ(move_to("input[name=loginId]", "loginId"), "");
  EXPECT_EQ(CountStatEvents(harness(), "ZZ20000002", "3"), 1u);
  EXPECT_EQ(CountStatEvents(harness(), "ZZ20000002", "1"), 0u);

  // Shown again (the mouse is back on the input), a trusted click on the
  // panel opens the service's web view for the page.
  ASSERT_EQ(panel_is(true), "");
  for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
    Json::Value click(Json::objectValue);
    click["type"] = type;
    click["x"] = 74;
    click["y"] = 18;
    if (std::string(type) != "mouseMoved") {
      click["button"] = "left";
      click["clickCount"] = 1;
    }
    const DevToolsReply reply = panel->Call("Input.dispatchMouseEvent", click);
    ASSERT_TRUE(reply.ok()) << reply.error().ToString();
  }
  ASSERT_EQ(CancelWebView(), "");
}

TEST_F(SignInRoadTest, PageCallingServiceOnlyMembersChangesNothing) {
  std::string error;
  TabCloser closer{
      harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"), &error,
                        /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  ASSERT_EQ(WaitForStartIcon(harness(), page), "");

  // The login page is not the service: every member but StartClient and
  // CloseIconBar is refused. Each call settles without a value (nothing of
  // the add-on's state comes out) and no error escapes it.
  Json::Value outcomes;
  ASSERT_EQ(Evaluate(page,
                     "(async () => {"
                     " const calls = [['Deinitialize'], ['Exec', 0],"
                     "  ['PutAccountInfo', 'intruder', 'stolen', 1],"
                     "  ['GetPopupOpenType'], ['GetToastPopupChannelID'],"
                     "  ['GetToastPopupSiteUrl'], ['GetToastPopupCtgCode'],"
                     "  ['ToastPopupWindow', 'login.example.com'],"
                     "  ['ToastPopupClose'], ['ToastPopupDisplayTime', 0],"
                     "  ['ToastPopupSkipMinute', 1440],"
                     "  ['ToastPopupStartClient', document],"
                     "  ['ToastPopupResizeWindow', 10, 10],"
                     "  ['DocumentEventHandlerClose', document]];"
                     " const out = {};"
                     " for (const [name, ...args] of calls) {"
                     "  try { const v = await window.dralobho[name](...args);"
                     "   out[name] = v === undefined || v === null ?"
                     "    'nothing' : 'value ' + v; }"
                     "  catch (e) { out[name] = 'rejected'; }"
                     " }"
                     " return out;"
                     "})()",
                     &outcomes, kE2eTimeoutMs),
            "");
  for (const std::string& name : outcomes.getMemberNames()) {
    EXPECT_EQ(outcomes[name].asString().rfind("value", 0), std::string::npos)
        << name << ": " << outcomes[name].asString();
  }
  EXPECT_EQ(outcomes.size(), 14u);

  // Nothing was filled, no toast skip was stored, and the add-on still
  // works: the icon opens the web view (so Deinitialize and Exec did not
  // run), whose cancel closes it without filling anything.
  Json::Value values;
  ASSERT_EQ(Evaluate(page,
                     "document.getElementById('user_id').value +"
                     " document.getElementById('user_pw').value",
                     &values, kE2eTimeoutMs),
            "");
  EXPECT_EQ(values.asString(), "");
  EXPECT_EQ(ClickSelector(page, kStartImage, clock(), kE2eTimeoutMs), "");
  ASSERT_EQ(CancelWebView(), "");
  ASSERT_EQ(Evaluate(page,
                     "document.getElementById('user_id').value +"
                     " document.getElementById('user_pw').value",
                     &values, kE2eTimeoutMs),
            "");
  EXPECT_EQ(values.asString(), "");
  EXPECT_EQ(ToastSkipMinutes(harness()), 0u);
}

TEST_F(SignInRoadTest, WebViewClosedByTheUserLeavesTheAddonReady) {
  std::string error;
  TabCloser closer{
      harness().OpenTab(E2eHarness::DemoUrl("login.example.com", "/"), &error,
                        /*new_window=*/true)};
  ASSERT_NE(closer.tab, nullptr) << error;
  const auto page = closer.tab->page_session();
  ASSERT_EQ(WaitForStartIcon(harness(), page), "");
  ASSERT_EQ(ClickSelector(page, kStartImage, clock(), kE2eTimeoutMs), "");
  std::shared_ptr<DevToolsSession> view;
  ASSERT_EQ(WaitForWebView(harness(), &view), "");

  // The user closes the window (its close box): Chromium ends the target.
  Json::Value close(Json::objectValue);
  close["targetId"] = view->target_id();
  ASSERT_TRUE(harness()
                  .chromium()
                  .browser_session()
                  ->Call("Target.closeTarget", close)
                  .ok());
  ASSERT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                              kE2eTimeoutMs),
            "");

  // A second sign-in from the page (as the icon's click does) opens a new
  // view, and its account reaches the page.
  Json::Value ignored;
  ASSERT_EQ(Evaluate(page, "dralobho.StartClient(document).then(() => true)",
                     &ignored, kE2eTimeoutMs),
            "");
  ASSERT_EQ(WaitForWebView(harness(), &view), "");
  ASSERT_EQ(ClickSelector(view, "#confirm", clock(), kE2eTimeoutMs), "");
  std::map<std::string, std::string> posted;
  ASSERT_EQ(WaitForEcho(harness(), page, &posted), "");
  EXPECT_EQ(posted["user_id"], "gildong");
  EXPECT_EQ(posted["user_pw"], "demo-pass-1");
}

}  // namespace
}  // namespace corvane
