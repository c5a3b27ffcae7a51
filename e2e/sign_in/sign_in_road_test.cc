// The sign-in road on the demo login pages in a real Chromium: the start
// icon next to the login inputs, the service's account page in the web
// view window, the chosen account filled into the page and submitted by
// the means the site's row asks for, and the usage statistics the service
// records on the way. Also the icon's close control, the floating panel's
// hover, a page calling the add-on's service-only members, and a web view
// window the user closes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "e2e/sign_in/sign_in_steps.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"
#include "platform/chromium/devtools/page_commands.h"

namespace corvane {
namespace {

class SignInRoadTest : public E2eTest {
 protected:
  // Closes the tab at the end of a test, also when an assertion stopped it.
  struct TabCloser {
    std::shared_ptr<HostTab> tab;
    ~TabCloser() {
      if (tab) EXPECT_EQ(harness().CloseTab(tab), "");
    }
  };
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
  } kCases[] = {
      // Inline icon; Enter submits.
      {"enter", "login.example.com", "/", "ZZ20000001", "user_id", "user_pw",
       "gildong", "demo-pass-1", true},
      // The icon inside an anchor element; the submit button is clicked.
      {"submit_control", "gift.example.kr", "/", "ZZ20000003", "gift_id",
       "gift_pw", "gift_gildong", "demo-pass-3", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    TabCloser closer{
        harness().OpenTab(E2eHarness::DemoUrl(c.host, c.path), &error)};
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
    }
    ASSERT_EQ(SaveScreenshot(page, std::string("sign_in_") + c.name + "_done",
                             kE2eTimeoutMs),
              "");
    EXPECT_EQ(WaitForTargetGone(harness().chromium(), kWebViewPage, clock(),
                                kE2eTimeoutMs),
              "");
  }
}

}  // namespace
}  // namespace corvane
